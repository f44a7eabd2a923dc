// Random C programs for the test front end: integer arithmetic over
// i8/u8/i16/u16/i32/u32, every result cast, one type per operation, no
// division by zero and no shift out of range, folded into a checksum.
//
//   qv8_cfe_gen FIRST [LAST] [--host]
//
// writes the programs of seeds FIRST to LAST as one C source on standard
// output, each seed's names prefixed by its number. For the target the
// checksums land in s<seed>_sum; with --host the names are the host's
// fixed-width types and main prints each checksum (build with -fwrapv).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct rng_t {
    uint64_t s;
    uint32_t next()
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

const char *const types[] = {"i8", "u8", "i16", "u16", "i32", "u32"};
const int widths[] = {8, 8, 16, 16, 32, 32};

struct program_t {
    rng_t r;
    std::string p; // the seed's prefix
    int globals = 0, locals = 0;
    std::vector<int> globalType, localType;

    std::string literal(int t)
    {
        const bool wide = widths[t] == 32;
        long v = static_cast<long>(r.below(wide ? 2000000000u : 60000u)) - (wide ? 1000000000 : 30000);
        if (r.below(4) == 0)
            v = static_cast<long>(r.below(16));
        // Within long on both sides: the suffix keeps it out of long long.
        return "(" + std::string(types[t]) + ")" + std::to_string(v) + (wide ? "L" : "");
    }
    std::string variable(int t, bool cast = true)
    {
        std::string v;
        if (locals && r.below(2)) {
            const int k = static_cast<int>(r.below(static_cast<uint32_t>(locals)));
            v = p + "l" + std::to_string(k);
        } else {
            const int k = static_cast<int>(r.below(static_cast<uint32_t>(globals)));
            v = p + "g" + std::to_string(k);
        }
        return cast ? "(" + std::string(types[t]) + ")" + v : v;
    }
    std::string expr(int t, int depth)
    {
        const std::string T = types[t];
        if (depth == 0 || r.below(4) == 0)
            return r.below(3) == 0 ? literal(t) : variable(t);
        // The operation's type, the result cast to t.
        const int u = static_cast<int>(r.below(6));
        const std::string U = types[u];
        const std::string a = "(" + U + ")(" + expr(u, depth - 1) + ")";
        const std::string b = "(" + U + ")(" + expr(u, depth - 1) + ")";
        std::string e;
        switch (r.below(16)) {
        case 0: e = a + " + " + b; break;
        case 1: e = a + " - " + b; break;
        case 2: e = a + " * " + b; break;
        case 3: e = a + " / (" + U + ")((" + b + " & 7) + 1)"; break;
        case 4: e = a + " % (" + U + ")((" + b + " & 15) + 1)"; break;
        case 5: e = a + " & " + b; break;
        case 6: e = a + " | " + b; break;
        case 7: e = a + " ^ " + b; break;
        case 8: e = a + " << (" + b + " & " + std::to_string(widths[u] - 1) + ")"; break;
        case 9: e = a + " >> (" + b + " & " + std::to_string(widths[u] - 1) + ")"; break;
        case 10: e = a + " < " + b; break;
        case 11: e = a + " == " + b; break;
        case 12: e = a + " != " + b + " && " + b + " >= " + a; break;
        case 13: e = "~" + a; break;
        case 14: e = "-" + a; break;
        default: e = a + " > " + b + " ? " + a + " : " + b; break;
        }
        // Shifts of negative values are what both sides do with them.
        if (e.find("<<") != std::string::npos && u % 2 == 0)
            e = "(" + U + ")((u32)(" + a + ") << (" + b + " & " + std::to_string(widths[u] - 1) + "))";
        return "(" + T + ")(" + e + ")";
    }
    void assign(std::string &out, const std::string &indent)
    {
        const bool local = locals && r.below(2);
        const int k = static_cast<int>(r.below(static_cast<uint32_t>(local ? locals : globals)));
        const int t = local ? localType[k] : globalType[k];
        const std::string v = p + (local ? "l" : "g") + std::to_string(k);
        out += indent + v + " = " + expr(t, 3) + ";\n";
        out += indent + p + "sum = (u32)(" + p + "sum * 31UL + (u32)" + v + ");\n";
    }
    void block(std::string &out, const std::string &indent, int depth, int count)
    {
        for (int i = 0; i < count; i++) {
            const uint32_t k = depth > 0 ? r.below(8) : 0;
            if (k == 1) {
                out += indent + "if (" + expr(static_cast<int>(r.below(6)), 2) + ") {\n";
                block(out, indent + "    ", depth - 1, 2);
                out += indent + "} else {\n";
                block(out, indent + "    ", depth - 1, 1);
                out += indent + "}\n";
            } else if (k == 2) {
                out += indent + "for (" + p + "i = 0; " + p + "i < " + std::to_string(1 + r.below(4)) + "; " + p +
                       "i++) {\n";
                block(out, indent + "    ", 0, 2);
                out += indent + "}\n";
            } else {
                assign(out, indent);
            }
        }
    }
    std::string write(uint64_t seed)
    {
        r.s = seed * 0x9E3779B97F4A7C15ull + 1;
        for (int i = 0; i < 4; i++)
            r.next();
        p = "s" + std::to_string(seed) + "_";
        std::string out = "u32 " + p + "sum;\n";
        globals = 3 + static_cast<int>(r.below(4));
        for (int i = 0; i < globals; i++) {
            globalType.push_back(static_cast<int>(r.below(6)));
            out += std::string(types[globalType[i]]) + " " + p + "g" + std::to_string(i) + " = " +
                   literal(globalType[i]) + ";\n";
        }
        out += "void " + p + "run(void)\n{\n";
        const int wanted = 2 + static_cast<int>(r.below(3));
        out += "    u8 " + p + "i;\n";
        std::string decls;
        for (int i = 0; i < wanted; i++) {
            localType.push_back(static_cast<int>(r.below(6)));
            decls += "    " + std::string(types[localType[i]]) + " " + p + "l" + std::to_string(i) + " = " +
                     expr(localType[i], 1) + ";\n";
            locals = i + 1;
        }
        out += decls;
        block(out, "    ", 2, 4 + static_cast<int>(r.below(4)));
        out += "}\n";
        return out;
    }
};

} // namespace

int main(int argc, char **argv)
{
    bool host = false;
    std::vector<uint64_t> seeds;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--host") == 0)
            host = true;
        else
            seeds.push_back(strtoull(argv[i], nullptr, 10));
    }
    if (seeds.empty() || seeds.size() > 2) {
        fprintf(stderr, "usage: qv8_cfe_gen FIRST [LAST] [--host]\n");
        return 2;
    }
    const uint64_t first = seeds[0], last = seeds.size() > 1 ? seeds[1] : seeds[0];
    if (host)
        printf("#include <stdint.h>\n#include <stdio.h>\ntypedef int8_t i8; typedef uint8_t u8; typedef int16_t i16;\n"
               "typedef uint16_t u16; typedef int32_t i32; typedef uint32_t u32;\n");
    else
        printf("typedef signed char i8; typedef unsigned char u8; typedef int i16;\n"
               "typedef unsigned int u16; typedef long i32; typedef unsigned long u32;\n");
    for (uint64_t s = first; s <= last; s++) {
        program_t prog;
        fputs(prog.write(s).c_str(), stdout);
    }
    if (host) {
        printf("int main(void)\n{\n");
        for (uint64_t s = first; s <= last; s++)
            printf("    s%llu_run();\n    printf(\"s%llu_sum %%lu\\n\", (unsigned long)s%llu_sum);\n",
                   static_cast<unsigned long long>(s), static_cast<unsigned long long>(s),
                   static_cast<unsigned long long>(s));
        printf("    return 0;\n}\n");
    } else {
        printf("void main(void)\n{\n");
        for (uint64_t s = first; s <= last; s++)
            printf("    s%llu_run();\n", static_cast<unsigned long long>(s));
        printf("}\n");
    }
    return 0;
}
