// The run-time library's routines as the build tool and the tests see them:
// their prototypes, the sizes of their p1 types, their assembler names and
// the header lines of their assembly files.
#pragma once
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A routine's assembly file whole; false when it cannot be read.
inline bool rt_readFile(const std::string &path, std::string *text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

struct rt_proto_t {
    const char *name;   // the assembler name, "___wmul"
    const char *result; // p1 type code
    const char *params; // p1 type codes separated by blanks
};

inline const std::vector<rt_proto_t> &rt_runtimeRoutines()
{
    static const std::vector<rt_proto_t> all = {
#define RT_ROUTINE(name, result, parameters) {name, result, parameters},
#include "runtime_routines.def"
#undef RT_ROUTINE
    };
    return all;
}

inline const std::vector<rt_proto_t> &rt_stdlibRoutines()
{
    static const std::vector<rt_proto_t> all = {
#define RT_ROUTINE(name, result, parameters) {name, result, parameters},
#include "stdlib_routines.def"
#undef RT_ROUTINE
    };
    return all;
}

inline const rt_proto_t *rt_findProto(const std::string &name)
{
    for (const auto *list : {&rt_runtimeRoutines(), &rt_stdlibRoutines()})
        for (const rt_proto_t &p : *list)
            if (name == p.name)
                return &p;
    return nullptr;
}

inline std::vector<std::string> rt_paramTypes(const rt_proto_t &p)
{
    std::vector<std::string> out;
    std::string cur;
    for (const char *s = p.params;; s++) {
        if (*s == ' ' || !*s) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
            if (!*s)
                break;
        } else {
            cur += *s;
        }
    }
    return out;
}

// Bytes of a p1 type code as the routines use it; 0 for void or unknown.
// Pointers are RAM addresses of two bytes.
inline unsigned rt_typeSize(const std::string &code)
{
    size_t i = 0;
    while (i < code.size() && isupper(static_cast<unsigned char>(code[i])))
        i++; // qualifiers
    const std::string t = code.substr(i);
    if (!t.empty() && t[0] == '*')
        return 2;
    static const std::pair<const char *, unsigned> sizes[] = {
        {"c", 1}, {"uc", 1}, {"a", 1},  {"nx", 1}, {"unx", 1}, {"i", 2},   {"ui", 2}, {"s", 2}, {"us", 2},
        {"x", 2}, {"ux", 2}, {"m", 3},  {"um", 3}, {"tx", 3},  {"utx", 3}, {"f", 3},  {"l", 4}, {"ul", 4},
        {"d", 4}, {"o", 8},  {"uo", 8},
    };
    for (const auto &[name, size] : sizes)
        if (t == name)
            return size;
    return 0;
}

inline bool rt_isPointer(const std::string &code)
{
    size_t i = 0;
    while (i < code.size() && isupper(static_cast<unsigned char>(code[i])))
        i++;
    return i < code.size() && code[i] == '*';
}

// The prefix of a routine's local names: its assembler name without a
// leading "_" that a letter follows ("_memcpy" gives "memcpy@a").
inline std::string rt_localPrefix(const std::string &name)
{
    if (name.size() > 1 && name[0] == '_' && isalpha(static_cast<unsigned char>(name[1])))
        return name.substr(1);
    return name;
}

// The parameters are a, b, c ... in order.
inline std::string rt_paramName(size_t index)
{
    return std::string(1, static_cast<char>('a' + index));
}

// The header lines of a routine's file: "; scratch: t:4 u:1" (or "none")
// and "; calls: ___lwdiv" (or "none").
struct rt_header_t {
    std::vector<std::pair<std::string, unsigned>> scratch; // C name without "_", bytes
    std::vector<std::string> calls;
};

// False with the reason when a header line is missing or malformed.
inline bool rt_parseHeader(const std::string &text, rt_header_t *h, std::string *error)
{
    bool seen_scratch = false, seen_calls = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        std::string cur;
        for (char c : line + " ") {
            if (c == ' ' || c == '\t') {
                if (!cur.empty())
                    words.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (words.size() < 2 || words[0] != ";")
            continue;
        const bool scratch = words[1] == "scratch:", calls = words[1] == "calls:";
        if (!scratch && !calls)
            continue;
        if ((scratch && seen_scratch) || (calls && seen_calls)) {
            *error = "a second \"; " + words[1] + "\" line";
            return false;
        }
        (scratch ? seen_scratch : seen_calls) = true;
        if (words.size() == 3 && words[2] == "none")
            continue;
        if (words.size() == 2) {
            *error = "\"; " + words[1] + "\" names nothing; write \"none\"";
            return false;
        }
        for (size_t i = 2; i < words.size(); i++) {
            const std::string &w = words[i];
            if (calls) {
                h->calls.push_back(w);
                continue;
            }
            const size_t colon = w.find(':');
            char *num_end = nullptr;
            const long size = colon == std::string::npos ? 0 : strtol(w.c_str() + colon + 1, &num_end, 10);
            if (colon == 0 || colon == std::string::npos || size <= 0 || size > 64 || *num_end) {
                *error = "scratch entry \"" + w + "\" is not name:size";
                return false;
            }
            h->scratch.emplace_back(w.substr(0, colon), static_cast<unsigned>(size));
        }
    }
    if (!seen_scratch || !seen_calls) {
        *error = std::string("no \"; ") + (seen_scratch ? "calls:" : "scratch:") + "\" line";
        return false;
    }
    return true;
}
