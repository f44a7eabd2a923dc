// Wraps run-time routines written in assembly into p1 modules, one per
// routine, for the librarian to pack: the function's definition from its
// prototype, its parameters and scratch bytes as records the compiled
// stack places, the body as in-line assembly, and an arc of the call graph
// per routine it calls.
// Usage: rt_module <source directory> <output directory> <name>...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "rt_routines.h"

namespace {

// An instruction or label line without its comment and outer blanks; ""
// for a comment or empty line.
std::string codeOf(std::string line)
{
    const size_t semi = line.find(';');
    if (semi != std::string::npos)
        line.erase(semi);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        start++;
    return line.substr(start);
}

bool validLocal(const std::string &name)
{
    if (name.empty() || !(isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// The module text of a routine; "" with the reason when the source is bad.
std::string moduleText(const rt_proto_t &p, const std::string &source, const std::string &path, std::string *error)
{
    rt_header_t h;
    std::string why;
    if (!rt_parseHeader(source, &h, &why)) {
        *error = path + ": " + why;
        return "";
    }
    const std::vector<std::string> params = rt_paramTypes(p);
    std::ostringstream m;
    m << "Version 4.0 OR-VANE Software Intermediate Code\n"; // the mark a library reader looks for
    // Qualified nonreentrant: a routine stays on the compiled stack under
    // every stack model, and its callers store into its parameters.
    m << "[v " << p.name << " `J(" << p.result << " ' ~T0 1 e";
    for (const std::string &t : params)
        m << "`" << t;
    m << " ]\n{\n";
    for (size_t i = 0; i < params.size(); i++) {
        if (!rt_typeSize(params[i])) {
            *error = std::string(p.name) + ": parameter type \"" + params[i] + "\" has no size";
            return "";
        }
        m << "[v _" << rt_paramName(i) << " `" << params[i] << " 1 P" << i << " ]\n";
    }
    for (const auto &[local, size] : h.scratch) {
        if (!validLocal(local) || (local.size() == 1 && local[0] >= 'a' && static_cast<size_t>(local[0] - 'a') < params.size())) {
            *error = path + ": scratch name \"" + local + "\" is no name of its own";
            return "";
        }
        m << "[v _" << local << " `uc " << size << " A ]\n";
    }
    m << "[e :U 1 ]\n";
    for (const std::string &callee : h.calls) {
        if (!rt_findProto(callee)) {
            *error = path + ": calls \"" + callee + "\", which is no routine of the library";
            return "";
        }
        m << "[; <\" fncall " << p.name << "," << callee << " \">\n";
    }
    // The scratch bytes are named only by the code below, after the
    // function: a comment naming each local keeps it in memory.
    for (const auto &entry : h.scratch)
        m << "[; <\" ; scratch _" << entry.first << " \">\n";
    std::istringstream lines(source);
    std::string line;
    bool any = false;
    while (std::getline(lines, line)) {
        const std::string code = codeOf(line);
        if (code.empty())
            continue;
        if (code.find("\">") != std::string::npos || code.find("<\"") != std::string::npos) {
            *error = path + ": a line holds a quote mark the in-line assembly record cannot carry";
            return "";
        }
        m << "[; <\" " << code << " \">\n";
        any = true;
    }
    if (!any) {
        *error = path + ": no instructions";
        return "";
    }
    m << "[e :U 2 ]\n}\n";
    return m.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: rt_module <source directory> <output directory> <name>...\n");
        return 2;
    }
    for (int i = 3; i < argc; i++) {
        const rt_proto_t *p = rt_findProto(argv[i]);
        if (!p) {
            fprintf(stderr, "rt_module: %s: no prototype\n", argv[i]);
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/" + argv[i] + ".as";
        std::string source, error;
        if (!rt_readFile(path, &source)) {
            fprintf(stderr, "rt_module: cannot read %s\n", path.c_str());
            return 1;
        }
        const std::string text = moduleText(*p, source, path, &error);
        if (text.empty()) {
            fprintf(stderr, "rt_module: %s\n", error.c_str());
            return 1;
        }
        const std::string out = std::string(argv[2]) + "/" + argv[i] + ".p1";
        FILE *f = fopen(out.c_str(), "wb");
        const bool ok = f && fwrite(text.data(), 1, text.size(), f) == text.size();
        if ((f && fclose(f) != 0) || !ok) {
            fprintf(stderr, "rt_module: cannot write %s\n", out.c_str());
            remove(out.c_str());
            return 1;
        }
    }
    return 0;
}
