// Random C programs for the test front end: integer arithmetic over
// i8/u8/i16/u16/i32/u32, every result cast, one type per operation, no
// division by zero and no shift out of range, folded into a checksum.
//
//   qv8_cfe_gen FIRST [LAST] [--host] [--wide [--ll=32] [--no-routines] [--no-locals]]
//
// writes the programs of seeds FIRST to LAST as one C source on standard
// output, each seed's names prefixed by its number. For the target the
// checksums land in s<seed>_sum; with --host the names are the host's
// fixed-width types and main prints each checksum (build with -fwrapv).
// --wide writes other programs (see wide_program_t); the seeds without it
// stay as they were.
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
const char *const promoted[] = {"i16", "i16", "i16", "u16", "i32", "u32"};

struct program_t {
    rng_t r;
    bool host = false;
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
        // The target's int has 16 bits: the host cuts each operation's value
        // to the type the target computes it in (bytes and i16 as int, u16
        // as unsigned int), which a wider result cast would otherwise keep.
        if (host)
            e = "(" + std::string(promoted[u]) + ")(" + e + ")";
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


// --wide: one operation per statement (the code generator has no
// temporaries for nested expressions), over the integers above plus
// long long (i64/u64, 64 bits, or 32 with --ll=32 as C90 makes them) and
// float and double (f32/d32, both IEEE single with --float=32
// --double=32; the host uses float for both). The float values stay
// exact, so that rounding never differs: the variables hold multiples of
// 1/4 within 512 (reset when a sum leaves 256), products and quotients by
// powers of two go to a result variable that is scaled and converted to an
// integer for the checksum. No float is ever -0.0, no float is converted
// to a type it does not fit. --no-routines leaves out what calls a
// run-time routine (float operations, products wider than a byte,
// quotients and remainders), for the stack models whose routines are not
// there yet; --no-locals keeps every variable a global, for the stack
// models whose frame operands take part in copies only.
const char *const wideTypes[] = {"i8", "u8", "i16", "u16", "i32", "u32", "i64", "u64", "f32", "d32"};
constexpr int WIDE_INTS = 8, WIDE_TYPES = 10;

struct wide_program_t {
    rng_t r;
    std::string p;
    int llBits = 64;
    bool routines = true, withLocals = true;
    int globals = 0, locals = 0;
    std::vector<int> globalType, localType;

    static bool isFloat(int t) { return t >= WIDE_INTS; }
    static bool isSigned(int t) { return t % 2 == 0; }
    int width(int t) const { return t < 6 ? widths[t] : t < WIDE_INTS ? llBits : 32; }
    int pick(bool floats) { return static_cast<int>(r.below(floats ? WIDE_TYPES : WIDE_INTS)); }

    std::string literal(int t)
    {
        const std::string T = wideTypes[t];
        if (isFloat(t)) {
            // k/4 within 256, never -0.0.
            long k = static_cast<long>(r.below(2048)) - 1024;
            if (r.below(3) == 0)
                k = static_cast<long>(r.below(16)) * 4;
            char buf[32];
            snprintf(buf, sizeof buf, "%.2f", static_cast<double>(k) / 4);
            return "(" + T + ")" + buf;
        }
        const int w = width(t);
        if (w == 64 && r.below(2)) {
            // A 64-bit value with both halves set.
            const uint64_t v = (static_cast<uint64_t>(r.next()) << 32) | r.next();
            const int64_t sv = static_cast<int64_t>(v >> 1) * (r.below(2) ? 1 : -1);
            return "(" + T + ")" + std::to_string(sv) + "LL";
        }
        const bool wide = w >= 32;
        long v = static_cast<long>(r.below(wide ? 2000000000u : 60000u)) - (wide ? 1000000000 : 30000);
        if (r.below(4) == 0)
            v = static_cast<long>(r.below(16));
        return "(" + T + ")" + std::to_string(v) + (wide ? "L" : "");
    }
    std::string name(bool local, int k) const { return p + (local ? "l" : "g") + std::to_string(k); }
    // A variable of a kind: floats, integers, or integers that a 32-bit
    // float holds exactly (bytes and words).
    enum kind_t { INTS, FLOATS, SMALL_INTS };
    bool fits(int t, kind_t k) const { return k == FLOATS ? isFloat(t) : k == INTS ? !isFloat(t) : t < 4; }
    std::string variable(kind_t k)
    {
        std::vector<std::string> all;
        for (int i = 0; i < globals; i++)
            if (fits(globalType[i], k))
                all.push_back(name(false, i));
        for (int i = 0; i < locals; i++)
            if (fits(localType[i], k))
                all.push_back(name(true, i));
        if (all.empty())
            return "";
        return all[r.below(static_cast<uint32_t>(all.size()))];
    }
    // An operand of type t: a variable, a literal, or a variable of
    // another type converted into one of t's two operand variables first.
    std::string leaf(int t, std::string &out, const std::string &indent, int slot)
    {
        const std::string T = wideTypes[t];
        const std::string v = r.below(3) == 0 ? "" : variable(isFloat(t) ? FLOATS : INTS);
        if (v.empty())
            return literal(t);
        if (type(v) == t)
            return v;
        const std::string k = "w_k" + std::to_string(slot) + T;
        out += indent + k + " = (" + T + ")" + v + ";\n";
        return k;
    }
    int type(const std::string &v) const
    {
        for (int i = 0; i < globals; i++)
            if (v == name(false, i))
                return globalType[i];
        for (int i = 0; i < locals; i++)
            if (v == name(true, i))
                return localType[i];
        return -1;
    }
    // t's operation on two operands; C's promotions differ where int is
    // 16 bits against 32, the cast to t makes them alike.
    std::string intOperation(int t, std::string &out, const std::string &indent)
    {
        const std::string T = wideTypes[t];
        const std::string a = leaf(t, out, indent, 0), b = leaf(t, out, indent, 1);
        std::string e;
        for (;;) {
            const uint32_t op = r.below(15);
            // The byte product is a routine too; so is, in effect, a
            // byte's ?: in the reentrant model (a temporary it lacks). What
            // the code generator does not do yet is left out: most signed
            // char operations, byte products, quotients and remainders
            // (wrong values), 64-bit compare results.
            const bool routine = op == 2 || op == 3 || op == 4 || (op == 14 && width(t) == 8);
            if ((routine && !routines) || (t == 0 && ((op >= 3 && op <= 7) || op == 9 || (op == 1 && !routines))) ||
                ((t == 0 || t == 1) && (op == 2 || op == 3 || op == 4)) ||
                ((op == 10 || op == 11) && width(t) == 64) || ((op == 8 || op == 9) && a[0] == '(') ||
                // Constants that overflow are the front end's warning.
                (a[0] == '(' && (op == 13 || (op <= 2 && b[0] == '('))))
                continue;
            switch (op) {
            case 0: e = a + " + " + b; break;
            case 1: e = a + " - " + b; break;
            case 2: e = a[0] == '(' ? b + " * " + a : a + " * " + b; break;
            case 3: e = a + " / (" + T + ")" + std::to_string(1 + r.below(20)); break;
            case 4: e = a + " % (" + T + ")" + std::to_string(1 + r.below(20)); break;
            case 5: e = a + " & " + b; break;
            case 6: e = a + " | " + b; break;
            case 7: e = a + " ^ " + b; break;
            case 8: e = a + " << " + std::to_string(r.below(static_cast<uint32_t>(width(t)))); break;
            case 9: e = a + " >> " + std::to_string(r.below(static_cast<uint32_t>(width(t)))); break;
            case 10: e = a + " < " + b; break;
            case 11: e = a + " == " + b; break;
            case 12: e = "~" + a; break;
            case 13: e = "-" + a; break;
            default: e = a + " > " + b + " ? " + a + " : " + b; break;
            }
            break;
        }
        return "(" + T + ")(" + e + ")";
    }
    // Where a statement's value goes: a variable and its type.
    int target(std::string &v)
    {
        const bool local = locals && r.below(2);
        const int k = static_cast<int>(r.below(static_cast<uint32_t>(local ? locals : globals)));
        v = name(local, k);
        return local ? localType[k] : globalType[k];
    }
    // sum = sum * 33 ^ v without a routine: the shift through t.
    void mix(std::string &out, const std::string &indent, const std::string &v)
    {
        out += indent + "w_t = (u32)(" + p + "sum << 5);\n";
        out += indent + p + "sum = (u32)(" + p + "sum + " + "w_t);\n";
        out += indent + "w_t = (u32)" + v + ";\n";
        out += indent + p + "sum = (u32)(" + p + "sum ^ " + "w_t);\n";
    }
    void sumInt(std::string &out, const std::string &indent, const std::string &v, int t)
    {
        mix(out, indent, v);
        if (width(t) == 64) {
            out += indent + "w_h = (u64)((u64)" + v + " >> 32);\n";
            mix(out, indent, "w_h");
        }
    }
    // A float result through the result variable of its type, scaled to
    // an integer.
    void sumFloat(std::string &out, const std::string &indent, const std::string &e, int t)
    {
        const std::string T = wideTypes[t], res = "w_r" + T;
        out += indent + res + " = " + e + ";\n";
        out += indent + res + " = (" + T + ")(" + res + " * (" + T + ")16.0);\n";
        out += indent + "w_n = (i32)" + res + ";\n";
        mix(out, indent, "w_n");
    }
    void assign(std::string &out, const std::string &indent)
    {
        std::string v;
        const int t = target(v);
        const std::string T = wideTypes[t];
        if (!isFloat(t)) {
            const std::string f = routines ? variable(FLOATS) : "";
            const uint32_t k = r.below(8);
            if (k == 0 && !f.empty() && width(t) < 64) {
                // A float compare.
                const int u = 8 + static_cast<int>(r.below(2));
                const char *const ops[] = {" < ", " > ", " <= ", " >= ", " == ", " != "};
                const std::string a = leaf(u, out, indent, 0), b = leaf(u, out, indent, 1);
                out += indent + v + " = (" + T + ")(" + a + ops[r.below(6)] + b + ");\n";
            } else if (k == 1 && !f.empty() && isSigned(t) && width(t) >= 16 && width(t) < 64) {
                out += indent + v + " = (" + T + ")" + f + ";\n";
            } else if (k == 2) {
                const std::string x = variable(INTS);
                out += indent + v + " = (" + T + ")" + (x.empty() ? literal(t) : x) + ";\n";
            } else {
                const std::string e = intOperation(t, out, indent);
                out += indent + v + " = " + e + ";\n";
            }
            sumInt(out, indent, v, t);
            return;
        }
        const uint32_t k = r.below(7);
        if (k == 0) {
            // A product or a quotient by a power of two: exact, to the result.
            const char *const by[] = {"2.0", "4.0", "0.5", "8.0"};
            const std::string a = leaf(t, out, indent, 0);
            const std::string e = r.below(3) == 0 ? a + " / (" + T + ")" + by[r.below(4)] : a + " * " + leaf(t, out, indent, 1);
            sumFloat(out, indent, "(" + T + ")(" + e + ")", t);
            return;
        }
        const std::string small = variable(SMALL_INTS);
        if (k == 1 && !small.empty()) {
            out += indent + v + " = (" + T + ")" + small + ";\n";
        } else if (k == 2) {
            out += indent + v + " = " + literal(t) + ";\n";
        } else if (k == 3) {
            const std::string f = variable(FLOATS);
            out += indent + v + " = (" + T + ")" + f + ";\n";
        } else {
            const std::string a = leaf(t, out, indent, 0), b = leaf(t, out, indent, 1);
            out += indent + v + " = (" + T + ")(" + a + (r.below(2) ? " + " : " - ") + b + ");\n";
        }
        // Back within 256 in quarters.
        out += indent + "if (" + v + " > (" + T + ")256.0)\n" + indent + "    " + v + " = " + literal(t) + ";\n";
        out += indent + "if (" + v + " < (" + T + ")-256.0)\n" + indent + "    " + v + " = " + literal(t) + ";\n";
        sumFloat(out, indent, "(" + T + ")(" + v + " * (" + T + ")4.0)", t);
    }
    // A compare of two operands; what they need converted goes before the
    // statement that holds it.
    std::string condition(std::string &out, const std::string &indent)
    {
        const int u = pick(routines);
        const char *const ops[] = {" < ", " > ", " == ", " != "};
        const std::string a = leaf(u, out, indent, 0), b = leaf(u, out, indent, 1);
        return a + ops[r.below(4)] + b;
    }
    void block(std::string &out, const std::string &indent, int depth, int count)
    {
        for (int i = 0; i < count; i++) {
            const uint32_t k = depth > 0 ? r.below(8) : 0;
            if (k == 1) {
                const std::string c = condition(out, indent);
                out += indent + "if (" + c + ") {\n";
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
    // The temporaries, shared by the seeds of a source: the common RAM
    // does not hold a set for each.
    static std::string shared(bool floats)
    {
        std::string out = "u32 w_t;\ni32 w_n;\nu64 w_h;\nf32 w_rf32;\nd32 w_rd32;\n";
        for (int t = 0; t < (floats ? WIDE_TYPES : WIDE_INTS); t++)
            out += std::string(wideTypes[t]) + " w_k0" + wideTypes[t] + ", w_k1" + wideTypes[t] + ";\n";
        return out;
    }
    std::string write(uint64_t seed)
    {
        r.s = seed * 0x9E3779B97F4A7C15ull + 7;
        for (int i = 0; i < 4; i++)
            r.next();
        p = "s" + std::to_string(seed) + "_";
        // The checksum is volatile: nothing in the program reads it.
        std::string out = "volatile u32 " + p + "sum;\n";
        globals = 3 + static_cast<int>(r.below(4));
        for (int i = 0; i < globals; i++) {
            globalType.push_back(pick(routines));
            out += std::string(wideTypes[globalType[i]]) + " " + name(false, i) + " = " + literal(globalType[i]) +
                   ";\n";
        }
        if (!withLocals)
            out += "u8 " + p + "i;\n";
        out += "void " + p + "run(void)\n{\n";
        if (withLocals)
            out += "    u8 " + p + "i;\n";
        const int wanted = withLocals ? 2 + static_cast<int>(r.below(3)) : 0;
        for (int i = 0; i < wanted; i++) {
            localType.push_back(pick(routines));
            out += "    " + std::string(wideTypes[localType[i]]) + " " + name(true, i) + ";\n";
        }
        // Locals start from literals, then take part.
        for (int i = 0; i < wanted; i++)
            out += "    " + name(true, i) + " = " + literal(localType[i]) + ";\n";
        locals = wanted;
        block(out, "    ", 2, 6 + static_cast<int>(r.below(6)));
        out += "}\n";
        return out;
    }
};

} // namespace

int main(int argc, char **argv)
{
    bool host = false, wide = false, routines = true, locals = true, bad = false;
    int llBits = 64;
    std::vector<uint64_t> seeds;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--host") == 0)
            host = true;
        else if (strcmp(argv[i], "--wide") == 0)
            wide = true;
        else if (strcmp(argv[i], "--ll=32") == 0)
            llBits = 32;
        else if (strcmp(argv[i], "--no-routines") == 0)
            routines = false;
        else if (strcmp(argv[i], "--no-locals") == 0)
            locals = false;
        else if (argv[i][0] >= '0' && argv[i][0] <= '9')
            seeds.push_back(strtoull(argv[i], nullptr, 10));
        else
            bad = true;
    }
    if (bad || seeds.empty() || seeds.size() > 2) {
        fprintf(stderr, "usage: qv8_cfe_gen FIRST [LAST] [--host] [--wide [--ll=32] [--no-routines] [--no-locals]]\n");
        return 2;
    }
    const uint64_t first = seeds[0], last = seeds.size() > 1 ? seeds[1] : seeds[0];
    if (host)
        printf("#include <stdint.h>\n#include <stdio.h>\ntypedef int8_t i8; typedef uint8_t u8; typedef int16_t i16;\n"
               "typedef uint16_t u16; typedef int32_t i32; typedef uint32_t u32;\n");
    else
        printf("typedef signed char i8; typedef unsigned char u8; typedef int i16;\n"
               "typedef unsigned int u16; typedef long i32; typedef unsigned long u32;\n");
    if (wide && host)
        printf(llBits == 64 ? "typedef int64_t i64; typedef uint64_t u64; typedef float f32; typedef float d32;\n"
                            : "typedef int32_t i64; typedef uint32_t u64; typedef float f32; typedef float d32;\n");
    else if (wide)
        printf("typedef long long i64; typedef unsigned long long u64; typedef float f32; typedef double d32;\n");
    if (wide)
        fputs(wide_program_t::shared(routines).c_str(), stdout);
    for (uint64_t s = first; s <= last; s++) {
        if (wide) {
            wide_program_t prog;
            prog.llBits = llBits;
            prog.routines = routines;
            prog.withLocals = locals;
            fputs(prog.write(s).c_str(), stdout);
        } else {
            program_t prog;
            prog.host = host;
            fputs(prog.write(s).c_str(), stdout);
        }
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
