// cgen-gen: checks an instruction-selection rule file and writes the pattern
// tables the matcher reads. A host tool of the build, not installed.
//
//   cgen-gen [--prefix P] RULES OUTDIR   writes P_tables.cpp, P_tables.h, P_states.h
//   cgen-gen --dump RULES                prints the decoded tables instead
//   cgen-gen --report UNUSED RULES       lists each predicate and action as used by
//                                        a rule or as knowingly unused (UNUSED)
//
// A refused rule file gives "file:line: error: ..." and status 1, and no
// output file is touched.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cg_settings.h"
#include "cgen_format.h"
#include "regs_table.h"
#include "trees.h"

namespace {

const char *const predNames[CGEN_NPREDS + 1] = {
    "",
#define CGEN_PRED(n, name) #name,
#include "cgen_preds.def"
#undef CGEN_PRED
};

struct Routine {
    const char *name;
    const char *params; // p1 type codes separated by blanks
};
const Routine routines[] = {
#define RT_ROUTINE(name, result, parameters) {name, parameters},
#include "runtime_routines.def"
#undef RT_ROUTINE
};

size_t paramCount(const Routine &r)
{
    size_t n = 0;
    for (const char *p = r.params; *p;) {
        while (*p == ' ')
            p++;
        if (*p)
            n++;
        while (*p && *p != ' ')
            p++;
    }
    return n;
}

struct Stem {
    const char *stem;
    std::vector<uint32_t> ops;
};
const Stem stems[] = {
    {"mod", {MOD, ASMOD}},   {"and", {AND, ASAND}},        {"mul", {MUL, ASMUL}},
    {"add", {PLUS, ASPLUS}}, {"inc", {POSTINC}},           {"sub", {MINUS, ASMINUS}},
    {"dec", {POSTDEC}},      {"div", {DIV, ASDIV}},        {"xor", {XOR, ASXOR}},
    {"ior", {OR, ASOR}},     {"com", {COMPL}},             {"l", {SHL, ASSHL, ROTATE}},
    {"r", {SHR, ASSHR, ASRROTATE}}, {"s", {NE, LT}},       {"c", {EQ, GE}},
};

// The families every rule file has; a rule for a family stores its first
// operator and is listed under every member.
struct BuiltinFamily {
    const char *name;
    std::vector<uint32_t> ops;
};
const BuiltinFamily builtinFamilies[] = {
    {"fam_and", {AND, XOR, OR, PLUS, MINUS}},
    {"fam_asand", {ASAND, ASXOR, ASOR, ASPLUS, ASMINUS}},
    {"fam_ne", {NE, EQ}},
    {"fam_lt", {LT, GE}},
    {"fam_inc", {POSTINC, POSTDEC}},
    {"fam_plus", {PLUS, MINUS}},
    {"fam_shl", {SHL, SHR}},
    {"fam_asshl", {ASSHL, ASSHR}},
    {"fam_rotate", {ROTATE, ASRROTATE}},
    {"fam_asmul", {ASMUL, ASPLUS, ASMINUS, ASDIV}},
    {"fam_asmod", {ASMOD, ASDIV}},
    {"fam_call", {CALL, CALLARGS}},
    {"fam_seq", {SEQ, ARGSEQ}},
};

// Action numbers of the template actions that exist.
bool actionAssigned(unsigned long n)
{
    static const std::set<unsigned long> unassigned = [] {
        std::set<unsigned long> s = {0, 19, 20, 25, 27, 29, 32, 35, 36, 37, 43, 44, 47, 48, 60, 67, 68, 90};
        for (unsigned long r : {54, 75, 88, 92, 104, 120}) {
            const unsigned long end = r == 54 ? 58 : r == 75 ? 79 : r == 88 ? 88 : r == 92 ? 97 : r == 104 ? 109 : 125;
            for (unsigned long k = r; k <= end; k++)
                s.insert(k);
        }
        return s;
    }();
    return n <= 126 && !unassigned.count(n);
}

struct Failure {
    int line;
    std::string text;
};

[[noreturn]] void fail(int line, const std::string &text)
{
    throw Failure{line, text};
}

std::string quoteName(const std::string &s)
{
    return "'" + s + "'";
}

struct Record {
    int line = 0;
    uint32_t lhs = 0; // 0 for an inner pattern
    bool rewrite = false;
    std::vector<uint32_t> ops; // operators listed under (a family's members)
    cgen_pattern_t p{};
    bool kindGiven = false;
    std::string code, post;
    bool hasCode = false, hasPost = false;
    std::vector<std::string> values;
};

struct Nonterm {
    std::string name;
    uint32_t number = 0;
    int line = 0;
};

struct Statement {
    std::string text;
    std::vector<int> lines; // line of each character
};

class Generator {
public:
    std::string file;
    std::vector<Nonterm> nonterms;
    std::map<std::string, size_t> ntByName;
    std::map<uint32_t, size_t> ntByNumber;
    std::map<std::string, std::vector<uint32_t>> families;
    std::vector<Record> records{1};
    uint32_t ruleCount = 0;
    int lastLine = 1;

    // Built tables.
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>>> pairs;
    std::vector<int16_t> cands{0};
    std::vector<cgen_trans_t> slots = std::vector<cgen_trans_t>(CGEN_NSLOTS);
    uint32_t filled = 0, longestRun = 0;
    // The patterns (record number, line) that test each predicate and
    // invoke each action, for the report of what the rules leave unused.
    using Uses = std::map<uint32_t, std::vector<std::pair<size_t, int>>>;
    Uses predUses, actionUses;
    void used(Uses &uses, uint32_t n, int line)
    {
        auto &v = uses[n];
        if (v.empty() || v.back().first != records.size()) // the record being read is the next one
            v.emplace_back(records.size(), line);
    }

    void read(const std::string &path);
    void build();
    void writeFiles(const std::string &dir, const std::string &prefix);
    void dump();

private:
    const Statement *st = nullptr;
    size_t pos = 0;

    // ------------------------------------------------------------ scanning
    int lineHere() const
    {
        if (st->lines.empty())
            return lastLine;
        return st->lines[std::min(pos, st->lines.size() - 1)];
    }
    [[noreturn]] void error(const std::string &text) const { fail(lineHere(), text); }
    bool atEnd()
    {
        skipWs();
        return pos >= st->text.size();
    }
    char peek()
    {
        skipWs();
        return pos < st->text.size() ? st->text[pos] : '\0';
    }
    void skipWs()
    {
        while (pos < st->text.size() && isspace(static_cast<unsigned char>(st->text[pos])))
            pos++;
    }
    bool accept(const char *s)
    {
        skipWs();
        if (st->text.compare(pos, strlen(s), s) == 0) {
            pos += strlen(s);
            return true;
        }
        return false;
    }
    void expect(const char *s)
    {
        if (!accept(s))
            error(std::string("expected '") + s + "'");
    }
    bool identStart()
    {
        const char c = peek();
        return isalpha(static_cast<unsigned char>(c)) || c == '_';
    }
    std::string ident()
    {
        if (!identStart())
            error("expected a name");
        const size_t b = pos;
        while (pos < st->text.size() && (isalnum(static_cast<unsigned char>(st->text[pos])) || st->text[pos] == '_'))
            pos++;
        return st->text.substr(b, pos - b);
    }
    std::string peekIdent()
    {
        const size_t save = pos;
        std::string s = identStart() ? ident() : "";
        pos = save;
        return s;
    }
    int64_t number()
    {
        skipWs();
        const char *b = st->text.c_str() + pos;
        char *e = nullptr;
        errno = 0;
        const long long v = strtoll(b, &e, 0);
        if (e == b || errno)
            error("expected a number");
        pos += static_cast<size_t>(e - b);
        return v;
    }
    std::string string()
    {
        skipWs();
        if (pos >= st->text.size() || st->text[pos] != '"')
            error("expected a string");
        pos++;
        std::string out;
        const std::string &t = st->text;
        while (true) {
            if (pos >= t.size() || t[pos] == '\n')
                error("unterminated string");
            char c = t[pos++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= t.size())
                error("unterminated string");
            c = t[pos++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'a': out += '\a'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case '\\': case '"': case '\'': case '?': out += c; break;
            case 'x': {
                int v = 0, n = 0;
                while (pos < t.size() && isxdigit(static_cast<unsigned char>(t[pos])) && n < 2) {
                    v = v * 16 + (isdigit(static_cast<unsigned char>(t[pos])) ? t[pos] - '0' : (tolower(t[pos]) - 'a' + 10));
                    pos++, n++;
                }
                if (!n)
                    error("\\x without hexadecimal digits");
                out += static_cast<char>(v);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int v = c - '0', n = 1;
                    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '7' && n < 3)
                        v = v * 8 + (t[pos++] - '0'), n++;
                    if (v == 0)
                        error("a NUL character would end the text");
                    out += static_cast<char>(v);
                } else {
                    error(std::string("unknown escape '\\") + c + "' in a string");
                }
            }
        }
    }
    // A bare word up to white space (family members).
    std::string word()
    {
        skipWs();
        const size_t b = pos;
        while (pos < st->text.size() && !isspace(static_cast<unsigned char>(st->text[pos])))
            pos++;
        return st->text.substr(b, pos - b);
    }

    // --------------------------------------------------------------- names
    static int opBySpelling(const std::string &s)
    {
        if (s.empty())
            return -1;
        for (uint32_t o = 1; o < LEX_NOPS; o++)
            if (s == lex_opspell[o])
                return static_cast<int>(o);
        return -1;
    }
    // The longest operator spelled at the cursor that needs no quotes.
    int bareOp()
    {
        skipWs();
        int best = -1;
        size_t bestLen = 0;
        for (uint32_t o = 1; o < LEX_NOPS; o++) {
            const char *s = lex_opspell[o];
            const size_t n = strlen(s);
            if (!n || isalpha(static_cast<unsigned char>(s[0])) || s[0] == '[' || strpbrk(s, "(),"))
                continue;
            if (n > bestLen && st->text.compare(pos, n, s) == 0)
                best = static_cast<int>(o), bestLen = n;
        }
        if (best >= 0)
            pos += bestLen;
        return best;
    }
    uint32_t nontermNumber(const std::string &name)
    {
        auto it = ntByName.find(name);
        if (it == ntByName.end())
            error("unknown nonterminal " + quoteName(name));
        return nonterms[it->second].number;
    }
    uint32_t reg()
    {
        skipWs();
        std::string name;
        if (peek() == '"') {
            name = string();
        } else if (isdigit(static_cast<unsigned char>(peek()))) {
            const int64_t v = number();
            if (v < 0 || v > 65535)
                error("register number out of range");
            return static_cast<uint32_t>(v);
        } else {
            const size_t b = pos;
            while (pos < st->text.size() &&
                   (isalnum(static_cast<unsigned char>(st->text[pos])) || strchr("_+&", st->text[pos])))
                pos++;
            name = st->text.substr(b, pos - b);
            if (name.empty())
                error("expected a register");
        }
        if (name == "TEMPREG")
            return TEMPREG;
        if (name.rfind("TEMPREG", 0) == 0 && name.size() > 7 &&
            name.find_first_not_of("0123456789", 7) == std::string::npos) {
            const unsigned long n = strtoul(name.c_str() + 7, nullptr, 10);
            if (n < 1 || n > 23)
                error("unknown register " + quoteName(name));
            return TEMPREG + static_cast<uint32_t>(n);
        }
        if (name.rfind("class", 0) == 0 && name.size() > 5 &&
            name.find_first_not_of("0123456789", 5) == std::string::npos) {
            const unsigned long n = strtoul(name.c_str() + 5, nullptr, 10);
            if (n >= CLBASE && n < MAXREG)
                return static_cast<uint32_t>(n);
        }
        for (uint32_t r = 1; r <= REG_ALLREG; r++)
            if (name == regNames[r])
                return r;
        error("unknown register " + quoteName(name));
    }

    // ----------------------------------------------------------- templates
    void checkCode(const std::string &t, const char *what)
    {
        size_t i = 0;
        const size_t n = t.size();
        auto bad = [&](const std::string &msg) { error(std::string(what) + " template: " + msg); };
        auto digits = [&]() {
            const size_t b = i;
            while (i < n && isdigit(static_cast<unsigned char>(t[i])))
                i++;
            return i > b;
        };
        auto selector = [&](char letter) {
            if (i < n && strchr("NLRSD~", t[i]) && t[i]) {
                i++;
                return;
            }
            if (i < n && t[i] == 'J') {
                i++;
                if (!digits() || i >= n || t[i] != 'N')
                    bad("path 'J' needs digits and 'N'");
                i++;
                return;
            }
            bad(std::string("escape '") + letter + "' has no selector");
        };
        auto modifiers = [&]() {
            if (i < n && (t[i] == '+' || t[i] == '-')) {
                while (i < n && (t[i] == '+' || t[i] == '-'))
                    i++;
                digits();
                if (i < n && t[i] == '!')
                    i++;
            } else if (i < n && (t[i] == '<' || t[i] == '>')) {
                while (i < n && (t[i] == '<' || t[i] == '>'))
                    i++;
            } else if (i < n && (t[i] == '!' || t[i] == '=')) {
                i++;
                if (i < n && (t[i] == '+' || t[i] == '-'))
                    i++;
                digits();
            }
            if (i < n && t[i] == '/') {
                i++;
                if (!digits())
                    bad("'/' needs a part size");
            }
        };
        while (i < n) {
            const char c = t[i++];
            if (c == ';')
                return; // the rest is for the matcher
            if (c == '~') {
                if (i < n && t[i] == '~') {
                    i++;
                    continue;
                }
                if (i < n && (t[i] == '-' || isdigit(static_cast<unsigned char>(t[i])))) {
                    if (t[i] == '-')
                        i++;
                    digits();
                    if (i < n && t[i] == '/') {
                        i++;
                        digits();
                    }
                }
                if (i < n && strchr("GXY", t[i]) && t[i])
                    continue; // the short form of a register escape
                selector('~');
                continue;
            }
            if (c < 'A' || c > 'Z')
                continue;
            switch (c) {
            case 'D':
            case 'H':
                if (i < n && t[i] == c)
                    i++;
                break;
            case 'L':
            case 'R':
                break;
            case 'F':
            case 'K':
            case 'M':
            case 'U':
                bad(std::string("unknown escape '") + c + "'");
                break;
            case 'E': {
                const size_t b = i;
                if (!digits())
                    bad("escape 'E' needs an action number");
                const std::string num = t.substr(b, i - b);
                const unsigned long action = strtoul(num.c_str(), nullptr, 10);
                if (num.size() > 3 || !actionAssigned(action))
                    bad("action E" + num + " is not assigned");
                used(actionUses, static_cast<uint32_t>(action), lineHere());
                selector('E');
                break;
            }
            case 'J':
                i--;
                selector('J');
                break;
            case 'G':
            case 'X':
            case 'Y':
            case 'Q':
                digits();
                selector(c);
                break;
            case 'Z':
                if (i < n && t[i] == '=') {
                    i++;
                    if (i < n && (t[i] == '+' || t[i] == '-'))
                        i++;
                    if (!digits())
                        bad("'Z=' needs a number");
                } else if (i < n && (t[i] == '+' || t[i] == '-')) {
                    i++;
                    if (i < n && t[i] == '!')
                        i++;
                }
                selector('Z');
                break;
            default:
                modifiers();
                selector(c);
            }
        }
    }
    // A name pattern: per part the texts it may be, none for any run of
    // name characters.
    using NamePattern = std::vector<std::vector<std::string>>;
    static bool globMatch(const NamePattern &parts, size_t k, const char *s)
    {
        if (k == parts.size())
            return *s == '\0';
        if (parts[k].empty()) {
            for (const char *e = s;; e++) {
                if (globMatch(parts, k + 1, e))
                    return true;
                if (!*e)
                    return false;
            }
        }
        for (const std::string &alt : parts[k])
            if (strncmp(s, alt.c_str(), alt.size()) == 0 && globMatch(parts, k + 1, s + alt.size()))
                return true;
        return false;
    }
    // What an escape of a routine name can print: A the class letters, W
    // the width letters (W3 nothing), O the operator stems (of the rule's
    // own operators for the node); the others anything.
    static std::vector<std::string> escapeValues(char letter, char digit, char selector, const Record &r)
    {
        if (letter == 'A')
            return {"", "a", "l", "f"};
        if (letter == 'W' && digit == '3')
            return {""};
        if (letter == 'W' && digit != '9')
            return {"v", "b", "w", "t", "l", "o"};
        if (letter == 'O' && digit != '9') {
            std::vector<uint32_t> ops = r.ops;
            if (ops.empty() && r.p.op < CGEN_FIRST_NT)
                ops.push_back(r.p.op);
            std::vector<std::string> out;
            for (const Stem &st : stems)
                for (uint32_t o : st.ops)
                    if (selector != 'N' || std::find(ops.begin(), ops.end(), o) != ops.end()) {
                        out.push_back(st.stem);
                        break;
                    }
            return out;
        }
        return {};
    }
    // Every "___" routine a rewrite calls must be one the library search
    // pulled in, and a call must pass as many arguments as each routine
    // its name can stand for takes.
    void checkRewrite(const std::string &t, const Record &rec)
    {
        for (size_t i = t.find("___"); i != std::string::npos; i = t.find("___", i + 1)) {
            if (i && (isalnum(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '_'))
                continue;
            NamePattern pat{{"___"}};
            auto literal = [&](char c) {
                if (pat.back().size() != 1)
                    pat.push_back({""});
                pat.back()[0] += c;
            };
            size_t j = i + 3;
            while (j < t.size()) {
                const char c = t[j];
                if (islower(static_cast<unsigned char>(c)) || isdigit(static_cast<unsigned char>(c)) || c == '_') {
                    literal(c);
                    j++;
                    continue;
                }
                if (c && strchr("ACNOQTWZ", c)) {
                    size_t k = j + 1;
                    char digit = 0;
                    if (k < t.size() && isdigit(static_cast<unsigned char>(t[k])))
                        digit = t[k++];
                    if (k < t.size() && strchr("NLR", t[k]) && t[k]) {
                        pat.push_back(escapeValues(c, digit, t[k], rec));
                        pat.push_back({""}); // literal text after the escape starts a part of its own
                        j = k + 1;
                        continue;
                    }
                }
                break;
            }
            std::vector<const Routine *> matches;
            for (const Routine &r : routines)
                if (globMatch(pat, 0, r.name))
                    matches.push_back(&r);
            const std::string name = t.substr(i, j - i);
            if (matches.empty())
                error("rewrite calls " + quoteName(name) + ", which is not a run-time routine");
            int args = -1;
            if (calledAt(t, i) && argumentCount(t, j, &args))
                for (const Routine *r : matches)
                    if (paramCount(*r) != static_cast<size_t>(args))
                        error("rewrite calls " + quoteName(name) + " with " + std::to_string(args) +
                              " argument" + (args == 1 ? "" : "s") + ", but " + quoteName(r->name) + " takes " +
                              std::to_string(paramCount(*r)));
        }
    }
    // The name at i is the callee of a call: "(" comes before it.
    static bool calledAt(const std::string &t, size_t i)
    {
        while (i > 0 && isspace(static_cast<unsigned char>(t[i - 1])))
            i--;
        return i > 0 && t[i - 1] == '(' && (i == 1 || isspace(static_cast<unsigned char>(t[i - 2])));
    }
    // The p1 operator of a template token: rules spell "$U", "&U" ... in
    // lower case, and ",," stands for ";".
    static int templateOp(std::string tok)
    {
        if (tok == ",,")
            tok = ";";
        else if (tok.size() == 2 && strchr("$&*-:", tok[0]) && islower(static_cast<unsigned char>(tok[1])))
            tok[1] = static_cast<char>(toupper(static_cast<unsigned char>(tok[1])));
        return opBySpelling(tok);
    }
    // The arguments of the call whose argument list starts after pos, as
    // the call's argument splitting binds them: "," joins two parts, an
    // argument wrapper its operand, ";" a pre-statement and a part, ".."
    // nothing; any other expression is one argument. False when the text
    // ends first.
    static bool argumentCount(const std::string &t, size_t pos, int *count)
    {
        std::vector<std::string> toks;
        for (size_t k = pos; k < t.size();) {
            while (k < t.size() && isspace(static_cast<unsigned char>(t[k])))
                k++;
            const size_t b = k;
            while (k < t.size() && !isspace(static_cast<unsigned char>(t[k])))
                k++;
            if (k > b)
                toks.push_back(t.substr(b, k - b));
        }
        size_t at = 0;
        bool ok = true;
        std::function<void()> skip = [&]() {
            if (at >= toks.size() || toks[at] == "]") {
                ok = false;
                return;
            }
            const int op = templateOp(toks[at++]);
            const uint32_t arity = op < 0 ? 0 : dopetab[op] & 12;
            for (uint32_t n = arity == 4 ? 1 : arity == 8 ? 2 : 0; n > 0 && ok; n--)
                skip();
        };
        std::function<int()> args = [&]() -> int {
            if (at >= toks.size() || toks[at] == "]") {
                ok = false;
                return 0;
            }
            const int op = templateOp(toks[at]);
            const char *s = op < 0 ? "" : lex_opspell[op];
            if (!strcmp(s, ",")) {
                at++;
                const int left = args();
                return ok ? left + args() : 0;
            }
            if (!strcmp(s, "(.") || !strcmp(s, "(1") || !strcmp(s, "(2") || !strcmp(s, "(3") || !strcmp(s, "(4")) {
                at++;
                return args();
            }
            if (!strcmp(s, ";")) {
                at++;
                skip();
                return ok ? args() : 0;
            }
            if (!strcmp(s, "..")) {
                at++;
                return 0;
            }
            skip();
            return 1;
        };
        *count = args();
        return ok;
    }

    // ------------------------------------------------------------ patterns
    // A child of an operator pattern: its state.
    uint32_t child(bool rewrite)
    {
        skipWs();
        if (accept("[")) {
            expect("<-");
            const uint32_t k = pattern(0, rewrite, true);
            expect("]");
            return CGEN_SINGLE + k;
        }
        const std::string id = peekIdent();
        if (!id.empty() && ntByName.count(id) && !families.count(id)) {
            ident();
            return nontermNumber(id);
        }
        const uint32_t k = pattern(0, rewrite, false);
        return CGEN_SINGLE + k;
    }
    // Parses a pattern (and with fields its fields) and adds its record;
    // answers the record number. Inner patterns come before it.
    uint32_t pattern(uint32_t lhs, bool rewrite, bool withFields)
    {
        Record r;
        r.line = lineHere();
        r.lhs = lhs;
        r.rewrite = rewrite;
        skipWs();
        bool range = false;
        int op = -1;
        std::vector<uint32_t> ops;
        if (peek() == '"') {
            const std::string s = string();
            op = opBySpelling(s);
            if (op < 0)
                error("unknown operator " + quoteName(s));
        } else if (identStart()) {
            const std::string id = ident();
            if (id == "CONST" && peek() == '[') {
                expect("[");
                r.p.constLo = number();
                expect("..");
                r.p.constHi = number();
                expect("]");
                if (r.p.constLo > r.p.constHi)
                    error("empty constant range");
                op = CONST;
                range = true;
            } else if (families.count(id)) {
                if (!lhs)
                    error("family " + quoteName(id) + " cannot be an inner pattern");
                ops = families[id];
                op = static_cast<int>(ops[0]);
            } else if ((op = opBySpelling(id)) < 0) {
                if (!ntByName.count(id))
                    error("unknown name " + quoteName(id));
                r.p.op = nontermNumber(id);
            }
        } else {
            op = bareOp();
            if (op < 0)
                error("expected a pattern");
        }
        if (op >= 0) {
            r.p.op = static_cast<uint32_t>(op);
            if (ops.empty())
                ops.push_back(r.p.op);
            if (!range && accept("(")) {
                r.p.leftState = child(rewrite);
                if (accept(","))
                    r.p.rightState = child(rewrite);
                expect(")");
            }
        }
        r.ops = ops;
        if (range)
            r.p.flags |= CGEN_F_RANGE;
        if (withFields || lhs)
            fields(r);
        if (range && r.p.pred[0])
            fail(r.line, "a constant range takes no predicates");
        finish(r);
        if (records.size() > 32767)
            fail(r.line, "more than 32767 patterns");
        records.push_back(r);
        return static_cast<uint32_t>(records.size() - 1);
    }
    bool fieldAhead()
    {
        static const std::set<std::string> keys = {"code", "post", "value", "result", "scratch", "left",
                                                   "right", "clobber", "kind", "flags", "mode", "if"};
        return keys.count(peekIdent()) > 0;
    }
    template <typename F>
    void commaList(F one)
    {
        do
            one();
        while (accept(","));
    }
    uint64_t namedBits(const cgen_name_t *table, const std::string &what)
    {
        const std::string name = ident();
        for (const cgen_name_t *t = table; t->name; t++)
            if (name == t->name)
                return t->value;
        error("unknown " + what + " " + quoteName(name));
    }
    void fields(Record &r)
    {
        std::set<std::string> seen;
        while (!atEnd() && peek() != ']') {
            if (!fieldAhead())
                error("expected a field, not " + quoteName(peekIdent().empty() ? std::string(1, peek()) : peekIdent()));
            const std::string key = ident();
            if (!seen.insert(key).second)
                error("field " + quoteName(key) + " given twice");
            if (key == "code") {
                r.code = string();
                r.hasCode = true;
            } else if (key == "post") {
                r.post = string();
                r.hasPost = true;
            } else if (key == "value") {
                commaList([&] { r.values.push_back(string()); });
            } else if (key == "result") {
                r.p.resultReg = reg();
            } else if (key == "scratch") {
                r.p.scratchReg = reg();
            } else if (key == "left") {
                r.p.leftReg = reg();
            } else if (key == "right") {
                r.p.rightReg = reg();
            } else if (key == "clobber") {
                skipWs();
                if (isdigit(static_cast<unsigned char>(peek())))
                    r.p.clobberMask = static_cast<uint64_t>(number());
                else
                    commaList([&] {
                        const uint32_t x = reg();
                        if (x >= CLBASE)
                            error("only machine registers are clobbered");
                        r.p.clobberMask |= regSimpleMasks[x];
                    });
            } else if (key == "kind") {
                r.p.flags = (r.p.flags & ~CGEN_KIND) | namedBits(cgen_kindNames, "result kind");
                r.kindGiven = true;
            } else if (key == "flags") {
                skipWs();
                if (isdigit(static_cast<unsigned char>(peek())))
                    r.p.flags |= static_cast<uint64_t>(number()) & ~CGEN_KIND;
                else
                    commaList([&] { r.p.flags |= namedBits(cgen_flagNames, "flag"); });
            } else if (key == "mode") {
                commaList([&] {
                    const std::string name = ident();
                    uint32_t bit = 0;
                    for (const cg_modename_t *m = cg_modenames; m->name; m++)
                        if (name == m->name)
                            bit = m->bit;
                    if (!bit)
                        error("unknown mode " + quoteName(name));
                    r.p.modeMask |= bit;
                });
            } else { // if
                uint32_t n = 0;
                while (!atEnd() && peek() != ']' && !fieldAhead()) {
                    const int line = lineHere();
                    uint32_t code = 0;
                    if (accept("!"))
                        code |= CGEN_PRED_NEG;
                    std::string shown;
                    if (accept("L:"))
                        code |= CGEN_PRED_LEFT, shown = "L:";
                    else if (accept("R:"))
                        code |= CGEN_PRED_RIGHT, shown = "R:";
                    const std::string name = ident();
                    uint32_t num = 0;
                    for (uint32_t k = 1; k <= CGEN_NPREDS && !num; k++)
                        if (name == predNames[k])
                            num = k;
                    if (!num)
                        fail(line, "unknown predicate " + quoteName(name));
                    // The matcher reads every child test as negated.
                    if ((code & (CGEN_PRED_LEFT | CGEN_PRED_RIGHT)) && !(code & CGEN_PRED_NEG))
                        fail(line, "child predicate " + quoteName(shown + name) +
                                       " would be tested negated; only !" + shown + name + " can be written");
                    if (n == 3)
                        fail(line, "more than three predicates");
                    r.p.pred[n++] = code | num;
                    used(predUses, num, line);
                }
                if (!n)
                    error("'if' without a predicate");
            }
        }
    }
    void finish(Record &r)
    {
        const char *what[] = {"code", "post", "value"};
        for (int k = 0; k < 3; k++) {
            std::vector<std::string> texts;
            if (k == 0 && r.hasCode)
                texts.push_back(r.code);
            if (k == 1 && r.hasPost)
                texts.push_back(r.post);
            if (k == 2)
                texts = r.values;
            for (const std::string &t : texts) {
                if (r.rewrite)
                    checkRewrite(t, r);
                else
                    checkCode(t, what[k]);
            }
        }
        if (!r.kindGiven)
            r.p.flags |= CGEN_KIND_VALUE;
        const uint64_t kind = r.p.flags & CGEN_KIND;
        if (kind == CGEN_KIND_ALLOC && !r.p.resultReg)
            fail(r.line, "kind alloc needs a result register");
        if (kind == CGEN_KIND_SCRATCH && !r.p.scratchReg)
            fail(r.line, "kind scratch needs a scratch register");
        const bool code = (r.hasCode && !r.code.empty()) || (r.hasPost && !r.post.empty());
        if (!code && (!r.values.empty() || (r.p.flags & CGEN_F_RANGE)))
            r.p.flags |= CGEN_F_OPERAND;
        r.p.resultIsReg = r.p.resultReg >= 1 && r.p.resultReg <= TEMPREG;
    }

    // ---------------------------------------------------------- statements
    void declareNonterms(const Statement &s);
    void declareFamily();
    void rule();
    std::vector<Statement> split(const std::string &path);
    uint32_t tails(const std::vector<int16_t> &list, std::map<std::vector<int16_t>, uint32_t> &known);

};

std::vector<Statement> Generator::split(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(0, std::string("cannot read: ") + strerror(errno));
    std::vector<Statement> out;
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        no++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The comment starts at a '#' outside strings.
        bool inString = false;
        for (size_t i = 0; i < line.size(); i++) {
            if (inString && line[i] == '\\') {
                i++;
                continue;
            }
            if (line[i] == '"')
                inString = !inString;
            else if (line[i] == '#' && !inString) {
                line.resize(i);
                break;
            }
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        const bool cont = line[0] == ' ' || line[0] == '\t';
        if (!cont || out.empty())
            out.emplace_back();
        Statement &s = out.back();
        s.text += line;
        s.text += '\n';
        s.lines.insert(s.lines.end(), line.size() + 1, no);
    }
    lastLine = no ? no : 1;
    return out;
}

void Generator::declareNonterms(const Statement &)
{
    commaList([&] {
        const int line = lineHere();
        const std::string name = ident();
        if (ntByName.count(name) || families.count(name) || opBySpelling(name) >= 0)
            fail(line, "nonterminal " + quoteName(name) + " declared twice or named like an operator");
        Nonterm nt{name, 0, line};
        if (accept("=")) {
            const int64_t v = number();
            if (v < CGEN_FIRST_NT || v > CGEN_LAST_NT)
                fail(line, "nonterminal " + quoteName(name) + " must be numbered 96 to 459");
            nt.number = static_cast<uint32_t>(v);
            if (ntByNumber.count(nt.number))
                fail(line, "nonterminal number " + std::to_string(v) + " given twice");
            ntByNumber[nt.number] = nonterms.size();
        }
        ntByName[name] = nonterms.size();
        nonterms.push_back(nt);
    });
    if (!atEnd())
        error("expected ',' between nonterminals");
}

void Generator::declareFamily()
{
    const int line = lineHere();
    const std::string name = ident();
    if (families.count(name) || ntByName.count(name) || opBySpelling(name) >= 0)
        fail(line, "family " + quoteName(name) + " declared twice or named like an operator");
    expect(":");
    std::vector<uint32_t> ops;
    while (!atEnd()) {
        const std::string w = peek() == '"' ? string() : word();
        const int op = opBySpelling(w);
        if (op < 0)
            error("unknown operator " + quoteName(w));
        if (std::find(ops.begin(), ops.end(), static_cast<uint32_t>(op)) != ops.end())
            error("operator " + quoteName(w) + " twice in the family");
        ops.push_back(static_cast<uint32_t>(op));
    }
    if (ops.size() < 2)
        fail(line, "a family needs two operators or more");
    families[name] = ops;
}

void Generator::rule()
{
    const std::string lhsName = ident();
    const uint32_t lhs = nontermNumber(lhsName);
    expect("<-");
    ruleCount++;
    pattern(lhs, lhs == CGEN_REWRITE, true);
    if (!atEnd())
        error("unexpected text after the rule");
}

void Generator::read(const std::string &path)
{
    file = path;
    for (const BuiltinFamily &f : builtinFamilies)
        families[f.name] = f.ops;
    std::vector<Statement> stmts = split(path);
    // Declarations first, so that rules may name what is declared later.
    for (const Statement &s : stmts) {
        st = &s;
        pos = 0;
        const std::string key = ident();
        if (key == "nonterm")
            declareNonterms(s);
        else if (key == "family")
            declareFamily();
        else if (key != "rule")
            fail(s.lines[0], "unknown statement " + quoteName(key));
    }
    uint32_t next = CGEN_FIRST_NT;
    for (size_t i = 0; i < nonterms.size(); i++) {
        Nonterm &nt = nonterms[i];
        if (nt.number)
            continue;
        while (ntByNumber.count(next))
            next++;
        if (next > CGEN_LAST_NT)
            fail(nt.line, "nonterminal " + quoteName(nt.name) + " would be numbered above 459");
        nt.number = next;
        ntByNumber[next] = i;
    }
    for (const Statement &s : stmts) {
        st = &s;
        pos = 0;
        if (ident() == "rule")
            rule();
    }
    st = nullptr;
}

uint32_t Generator::tails(const std::vector<int16_t> &list, std::map<std::vector<int16_t>, uint32_t> &known)
{
    auto it = known.find(list);
    if (it != known.end())
        return it->second;
    const uint32_t start = static_cast<uint32_t>(cands.size());
    cands.insert(cands.end(), list.begin(), list.end());
    if (cands.size() > 32767)
        fail(lastLine, "more than 32767 candidate list entries");
    for (size_t j = 0; j + 1 < list.size(); j++)
        known.emplace(std::vector<int16_t>(list.begin() + static_cast<long>(j), list.end()),
                      start + static_cast<uint32_t>(j));
    return start;
}

void Generator::build()
{
    // Rules per nonterminal, in record order.
    std::map<uint32_t, std::vector<uint32_t>> byLhs;
    for (uint32_t k = 1; k < records.size(); k++)
        if (records[k].lhs)
            byLhs[records[k].lhs].push_back(k);

    // Reachability from the two entry contexts.
    std::set<uint32_t> reached;
    std::vector<uint32_t> work;
    auto visit = [&](uint32_t s) {
        if (s >= CGEN_FIRST_NT && reached.insert(s).second)
            work.push_back(s);
    };
    for (uint32_t root : {CGEN_STMT, CGEN_REWRITE})
        if (ntByNumber.count(root))
            visit(root);
    while (!work.empty()) {
        const uint32_t s = work.back();
        work.pop_back();
        if (s >= CGEN_SINGLE) {
            const cgen_pattern_t &p = records[s - CGEN_SINGLE].p;
            visit(p.op);
            visit(p.leftState);
            visit(p.rightState);
            continue;
        }
        for (uint32_t k : byLhs[s]) {
            visit(records[k].p.op);
            visit(records[k].p.leftState);
            visit(records[k].p.rightState);
        }
    }
    for (const Nonterm &nt : nonterms)
        if (!reached.count(nt.number))
            fail(nt.line, "nonterminal " + quoteName(nt.name) + " is not reachable from 96 or 299");

    // Chain rules must not form a cycle.
    std::map<uint32_t, int> state; // 1 on the path, 2 done
    std::vector<uint32_t> path;
    std::function<void(uint32_t)> walk = [&](uint32_t s) {
        state[s] = 1;
        path.push_back(s);
        for (uint32_t k : byLhs[s]) {
            const uint32_t t = records[k].p.op;
            if (t < CGEN_FIRST_NT)
                continue;
            if (state[t] == 1) {
                std::string text;
                auto from = std::find(path.begin(), path.end(), t);
                for (auto i = from; i != path.end(); ++i)
                    text += nonterms[ntByNumber[*i]].name + " <- ";
                fail(records[k].line, "chain rules form a cycle: " + text + nonterms[ntByNumber[t]].name);
            }
            if (!state[t])
                walk(t);
        }
        path.pop_back();
        state[s] = 2;
    };
    for (const Nonterm &nt : nonterms)
        if (!state[nt.number])
            walk(nt.number);

    // Candidates per (nonterminal, operator), chains resolved below first.
    std::map<uint32_t, std::vector<std::vector<uint32_t>>> cand;
    std::function<const std::vector<std::vector<uint32_t>> &(uint32_t)> of =
        [&](uint32_t s) -> const std::vector<std::vector<uint32_t>> & {
        auto it = cand.find(s);
        if (it != cand.end())
            return it->second;
        std::vector<std::vector<uint32_t>> lists(CGEN_NOPS);
        for (uint32_t k : byLhs[s]) {
            const Record &r = records[k];
            if (r.p.op >= CGEN_FIRST_NT) {
                const auto &below = of(r.p.op);
                for (uint32_t o = 0; o < CGEN_NOPS; o++)
                    if (!below[o].empty())
                        lists[o].push_back(k);
            } else {
                for (uint32_t o : r.ops)
                    lists[o].push_back(k);
            }
        }
        return cand[s] = lists;
    };
    for (const Nonterm &nt : nonterms) {
        const auto &lists = of(nt.number);
        bool any = false;
        for (uint32_t o = 0; o < CGEN_NOPS; o++)
            if (!lists[o].empty()) {
                any = true;
                pairs.push_back({{nt.number, o}, lists[o]});
            }
        if (!any)
            fail(nt.line, "nonterminal " + quoteName(nt.name) + " has no base rule");
    }
    std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    // Lists, longest first so that shorter ones can start inside them.
    std::vector<size_t> order;
    for (size_t i = 0; i < pairs.size(); i++)
        if (pairs[i].second.size() > 1)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return pairs[a].second.size() > pairs[b].second.size(); });
    std::map<std::vector<int16_t>, uint32_t> known;
    std::vector<int> next(pairs.size());
    for (size_t i = 0; i < pairs.size(); i++)
        if (pairs[i].second.size() == 1)
            next[i] = -static_cast<int>(pairs[i].second[0]);
    for (size_t i : order) {
        std::vector<int16_t> list;
        for (uint32_t k : pairs[i].second)
            list.push_back(static_cast<int16_t>(k));
        list.back() = static_cast<int16_t>(-list.back());
        next[i] = static_cast<int>(tails(list, known));
    }

    // The hash, by linear probing.
    for (size_t i = 0; i < pairs.size(); i++) {
        const uint32_t s = pairs[i].first.first, o = pairs[i].first.second;
        uint32_t slot = cgen_home(s, o), run = 1;
        while (slots[slot].next) {
            slot = slot + 1 == CGEN_NSLOTS ? 0 : slot + 1;
            run++;
        }
        slots[slot] = {static_cast<int16_t>(s), static_cast<int16_t>(o), static_cast<uint16_t>(next[i])};
        longestRun = std::max(longestRun, run);
        if (++filled > CGEN_NSLOTS / 2)
            fail(lastLine, "the transition table would be over half full");
    }
}

std::string cString(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '?': out += "\\?"; break; // no trigraphs
        default:
            if (c < 0x20 || c >= 0x7f) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\%03o", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void writeFile(const std::string &path, const std::string &text, std::vector<std::pair<std::string, std::string>> &done)
{
    const std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
        if (f)
            fclose(f);
        remove(tmp.c_str());
        fail(0, "cannot write " + tmp + ": " + strerror(errno));
    }
    done.push_back({tmp, path});
}

void Generator::writeFiles(const std::string &dir, const std::string &prefix)
{
    std::string base = file.substr(file.find_last_of('/') + 1);
    std::string up = prefix;
    for (char &c : up)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const std::string head = "// Generated by cgen-gen from " + base + "; do not edit.\n";

    std::ostringstream h;
    h << head << "#pragma once\n#include \"cgen_format.h\"\n\n"
      << "extern const cgen_pattern_t " << prefix << "_patterns[" << records.size() << "];\n"
      << "extern const cgen_trans_t " << prefix << "_transitions[CGEN_NSLOTS];\n"
      << "extern const int16_t " << prefix << "_stateCands[" << cands.size() << "];\n"
      << "extern const char *const " << prefix << "_predNames[CGEN_NPREDS + 1];\n"
      << "extern const char *const " << prefix << "_opStems[CGEN_NOPS];\n"
      << "extern const cgen_tables_t " << prefix << "_tableSet;\n";

    std::ostringstream s;
    s << head << "#pragma once\n#include <cstdint>\n\n";
    std::vector<const Nonterm *> byNumber;
    for (const Nonterm &nt : nonterms)
        byNumber.push_back(&nt);
    std::sort(byNumber.begin(), byNumber.end(), [](auto a, auto b) { return a->number < b->number; });
    for (const Nonterm *nt : byNumber)
        s << "constexpr uint32_t " << up << "_NT_" << nt->name << " = " << nt->number << ";\n";

    std::ostringstream c;
    c << head << "#include \"" << prefix << "_tables.h\"\n\nnamespace {\n";
    for (size_t k = 1; k < records.size(); k++)
        if (records[k].values.size() > 1) {
            c << "const char *const values" << k << "[] = {";
            for (size_t i = 0; i < records[k].values.size(); i++)
                c << (i ? ", " : "") << cString(records[k].values[i]);
            c << "};\n";
        }
    c << "} // namespace\n\nconst cgen_pattern_t " << prefix << "_patterns[" << records.size() << "] = {\n    {},\n";
    for (size_t k = 1; k < records.size(); k++) {
        const Record &r = records[k];
        const cgen_pattern_t &p = r.p;
        // The lowest 64-bit value has no literal of its own: the compiler
        // reads its digits as unsigned before the minus.
        auto literal = [](int64_t v) {
            return v == INT64_MIN ? std::string("(-9223372036854775807ll - 1)") : std::to_string(v) + "ll";
        };
        char buf[512];
        snprintf(buf, sizeof buf,
                 "    {0x%x, {0x%x, 0x%x, 0x%x}, %u, %u, %s, %s, %u, %u, %u, 0, 0x%" PRIx64 "ull, %u, %u, %u, 0, ",
                 p.modeMask, p.pred[0], p.pred[1], p.pred[2], p.leftReg, p.rightReg, literal(p.constLo).c_str(),
                 literal(p.constHi).c_str(), p.resultReg, p.resultIsReg, p.scratchReg, p.clobberMask, p.op, p.leftState,
                 p.rightState);
        c << buf << (r.hasCode ? cString(r.code) : "nullptr") << ", " << (r.hasPost ? cString(r.post) : "nullptr")
          << ", " << r.values.size() << ", 0, ";
        if (r.values.empty())
            c << "{nullptr}";
        else if (r.values.size() == 1)
            c << "{" << cString(r.values[0]) << "}";
        else
            c << "{.texts = values" << k << "}";
        snprintf(buf, sizeof buf, ", 0x%" PRIx64 "ull}, // %zu line %d\n", p.flags, k, r.line);
        c << buf;
    }
    c << "};\n\nconst cgen_trans_t " << prefix << "_transitions[CGEN_NSLOTS] = {\n";
    for (uint32_t i = 0; i < CGEN_NSLOTS; i++) {
        const cgen_trans_t &t = slots[i];
        c << (i % 8 ? " " : i ? "\n    " : "    ");
        if (t.next)
            c << "{" << t.state << ", " << t.op << ", " << t.next << "},";
        else
            c << "{},";
    }
    c << "\n";
    c << "};\n\nconst int16_t " << prefix << "_stateCands[" << cands.size() << "] = {";
    for (size_t i = 0; i < cands.size(); i++)
        c << (i % 16 ? " " : "\n    ") << cands[i] << ",";
    c << "\n};\n\nconst char *const " << prefix << "_predNames[CGEN_NPREDS + 1] = {\n";
    for (uint32_t i = 0; i <= CGEN_NPREDS; i++)
        c << "    " << cString(predNames[i]) << ",\n";
    c << "};\n\nconst char *const " << prefix << "_opStems[CGEN_NOPS] = {\n";
    for (uint32_t o = 0; o < CGEN_NOPS; o++) {
        const char *stem = nullptr;
        for (const Stem &x : stems)
            for (uint32_t y : x.ops)
                if (y == o)
                    stem = x.stem;
        c << "    " << (stem ? cString(stem) : "nullptr") << ", // " << o << "\n";
    }
    c << "};\n\nconst cgen_tables_t " << prefix << "_tableSet = {\n    " << prefix << "_patterns, "
      << records.size() << ", " << prefix << "_transitions, " << prefix << "_stateCands, " << cands.size()
      << ",\n    " << prefix << "_predNames, " << prefix << "_opStems,\n};\n";

    // Every file is complete before any takes the place of an older one.
    std::vector<std::pair<std::string, std::string>> done;
    try {
        writeFile(dir + "/" + prefix + "_tables.h", h.str(), done);
        writeFile(dir + "/" + prefix + "_states.h", s.str(), done);
        writeFile(dir + "/" + prefix + "_tables.cpp", c.str(), done);
    } catch (...) {
        for (auto &d : done)
            remove(d.first.c_str());
        throw;
    }
    for (auto &d : done)
        if (rename(d.first.c_str(), d.second.c_str()) != 0)
            fail(0, "cannot rename " + d.first + ": " + strerror(errno));
}

void Generator::dump()
{
    std::vector<cgen_pattern_t> pats;
    std::vector<std::vector<const char *>> texts(records.size());
    for (size_t k = 0; k < records.size(); k++) {
        cgen_pattern_t p = records[k].p;
        const Record &r = records[k];
        p.codeTemplate = r.hasCode ? r.code.c_str() : nullptr;
        p.postTemplate = r.hasPost ? r.post.c_str() : nullptr;
        p.valueCount = static_cast<uint32_t>(r.values.size());
        for (const std::string &v : r.values)
            texts[k].push_back(v.c_str());
        if (p.valueCount == 1)
            p.valueTemplate.text = texts[k][0];
        else if (p.valueCount > 1)
            p.valueTemplate.texts = texts[k].data();
        pats.push_back(p);
    }
    const cgen_tables_t t = {pats.data(), static_cast<uint32_t>(pats.size()), slots.data(), cands.data(),
                             static_cast<uint32_t>(cands.size()), predNames, nullptr};
    cgen_dump(&t, stdout);
}

// What the rules use of the predicates and actions against the list of the
// knowingly unused ones ("predicate NAME reason" and "action N reason"
// lines). A name neither used nor listed makes the status 1; a listed one
// that a rule uses now is only noted, so that rules can be added without
// touching the list in the same step.
struct Unused {
    std::string reason;
    int line;
};
using UnusedMap = std::map<std::string, Unused>;

bool readUnused(const std::string &path, UnusedMap &preds, UnusedMap &actions)
{
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "%s: error: cannot read the file\n", path.c_str());
        return false;
    }
    std::string text;
    for (int line = 1; std::getline(in, text); line++) {
        std::istringstream words(text);
        std::string kind, name, reason;
        words >> kind;
        if (kind.empty() || kind[0] == '#')
            continue;
        words >> name;
        std::getline(words >> std::ws, reason);
        while (!reason.empty() && isspace(static_cast<unsigned char>(reason.back())))
            reason.pop_back();
        std::string problem;
        UnusedMap *into = nullptr;
        if (kind == "predicate") {
            into = &preds;
            if (std::find(predNames + 1, predNames + CGEN_NPREDS + 1, name) == predNames + CGEN_NPREDS + 1)
                problem = "unknown predicate " + quoteName(name);
        } else if (kind == "action") {
            into = &actions;
            char *end = nullptr;
            const unsigned long n = strtoul(name.c_str(), &end, 10);
            if (name.empty() || *end || !isdigit(static_cast<unsigned char>(name[0])) || !actionAssigned(n))
                problem = "no assigned action " + quoteName(name);
            else
                name = std::to_string(n);
        } else {
            problem = "expected 'predicate' or 'action', not " + quoteName(kind);
        }
        if (problem.empty() && reason.empty())
            problem = "no reason given for " + kind + " " + name;
        if (problem.empty() && into->count(name))
            problem = kind + " " + name + " is listed twice";
        if (!problem.empty()) {
            fprintf(stderr, "%s:%d: error: %s\n", path.c_str(), line, problem.c_str());
            return false;
        }
        (*into)[name] = {reason, line};
    }
    return true;
}

int report(const Generator &g, const std::string &rules, const std::string &unusedPath)
{
    UnusedMap preds, actions;
    if (!readUnused(unusedPath, preds, actions))
        return 1;
    struct Tally {
        unsigned all = 0, used = 0, unused = 0, unlisted = 0;
    } tp, ta;
    auto one = [&](const char *kind, const std::string &shown, const std::string &key,
                   const Generator::Uses &uses, uint32_t n, const UnusedMap &listed, Tally &t) {
        t.all++;
        auto u = uses.find(n);
        auto l = listed.find(key);
        printf("%s %s: ", kind, shown.c_str());
        if (u != uses.end()) {
            t.used++;
            printf("used by %zu pattern%s, first on line %d", u->second.size(), u->second.size() == 1 ? "" : "s",
                   u->second.front().second);
            if (l != listed.end())
                printf("; still listed as unused on line %d", l->second.line);
            printf("\n");
        } else if (l != listed.end()) {
            t.unused++;
            printf("unused: %s\n", l->second.reason.c_str());
        } else {
            t.unlisted++;
            printf("neither used nor listed as unused\n");
        }
    };
    for (uint32_t k = 1; k <= CGEN_NPREDS; k++)
        one("predicate", std::to_string(k) + " " + predNames[k], predNames[k], g.predUses, k, preds, tp);
    for (uint32_t k = 0; k <= 126; k++)
        if (actionAssigned(k))
            one("action", std::to_string(k), std::to_string(k), g.actionUses, k, actions, ta);
    printf("predicates: %u, %u used, %u knowingly unused, %u unlisted; "
           "actions: %u, %u used, %u knowingly unused, %u unlisted\n",
           tp.all, tp.used, tp.unused, tp.unlisted, ta.all, ta.used, ta.unused, ta.unlisted);
    if (tp.unlisted + ta.unlisted) {
        fprintf(stderr, "%s: error: %u predicates and %u actions are neither used by a rule nor listed in %s\n",
                rules.c_str(), tp.unlisted, ta.unlisted, unusedPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int runMain(int argc, char **argv)
{
    std::string prefix = "cgen";
    bool dump = false;
    std::string unused;
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--dump")
            dump = true;
        else if (a == "--prefix" && i + 1 < argc)
            prefix = argv[++i];
        else if (a == "--report" && i + 1 < argc)
            unused = argv[++i];
        else
            args.push_back(a);
    }
    const bool one = dump || !unused.empty();
    if (args.size() != (one ? 1u : 2u) || (dump && !unused.empty()) || prefix.empty() ||
        prefix.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
        fprintf(stderr, "usage: cgen-gen [--prefix NAME] RULES OUTDIR\n       cgen-gen --dump RULES\n"
                        "       cgen-gen --report UNUSED RULES\n");
        return 2;
    }
    Generator g;
    try {
        g.read(args[0]);
        g.build();
        if (dump) {
            g.dump();
            return 0;
        }
        if (!unused.empty())
            return report(g, args[0], unused);
        g.writeFiles(args[1], prefix);
    } catch (const Failure &f) {
        if (f.line > 0)
            fprintf(stderr, "%s:%d: error: %s\n", args[0].c_str(), f.line, f.text.c_str());
        else
            fprintf(stderr, "%s: error: %s\n", args[0].c_str(), f.text.c_str());
        return 1;
    }
    printf("%s: %u rules, %zu records, %zu nonterminals, %u slots filled, longest probe run %u\n",
           args[0].c_str(), g.ruleCount, g.records.size() - 1, g.nonterms.size(), g.filled, g.longestRun);
    return 0;
}

// What every program supplies to the library.
void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "cgen-gen";
}

int main(int argc, char **argv)
{
    return runMain(argc, argv);
}
