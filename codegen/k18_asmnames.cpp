// C names in the older compiler's in-line assembly: the operands of the
// instructions that take a register or an address are C objects written
// without their leading underscore.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cg_phases.h"
#include "cg_target.h"
#include "cmode.h"
#include "hash.h"
#include "k18.h"
#include "stringcache.h"
#include "sym.h"

namespace {

// One name met in in-line text: cname is the spelling of its first mention, without the
// underscore, and sym stays none while no symbol of that name is known.
struct asmname_t {
    const char *cname;
    sym_symbol_t *sym;
};

hash_t *asmNames;  // assembler name -> asmname_t
vec_t *asmOrder;   // assembler names, first mapping first

enum tokkind_t { T_END, T_IDENT, T_KEYWORD, T_NUMBER, T_COMMA, T_COLON, T_SEMI, T_OTHER };

struct tok_t {
    tokkind_t kind;
    std::string text;
    int16_t token;   // a keyword's token and value
    uint64_t value;
};

// The instructions whose operands are registers or addresses.
const char *const operandInstructions[] = {
    "subwf", "subwfb", "subfwb", "bsf",    "bcf",    "btg",    "movf",   "swapf",  "rlncf",  "rrncf", "rlcf",
    "rrcf",  "movff",  "movffl", "lfsr",   "rcall",  "btfsc",  "btfss",  "infsnz", "dcfsnz", "incfsz",
    "decfsz", "andwf", "iorwf",  "xorwf",  "comf",   "decf",   "incf",   "addwf",  "addwfc", "mulwf",
    "tstfsz", "cpfslt", "cpfseq", "cpfsgt", "goto",  "ljmp",   "movlb",  "movwf",  "negf",   "clrf",  "setf"};

using ident_t = std::pair<int16_t, uint64_t>;

// Token and value of a mnemonic tell it from every other keyword.
ident_t identity(const char *word)
{
    uint64_t v = 0;
    const int16_t t = kwToken(word, &v);
    return {t, t < 0 ? 0 : v};
}

// The mnemonics are looked up once, on the first call, and kept for the run, so the keyword table
// isn't searched again for each token of each line.
const std::vector<ident_t> &operandIdentities()
{
    static const std::vector<ident_t> ids = [] {
        std::vector<ident_t> v;
        for (const char *name : operandInstructions)
            v.push_back(identity(name));
        return v;
    }();
    return ids;
}

bool takesOperands(const tok_t &t)
{
    for (const ident_t &id : operandIdentities())
        if (id.first == t.token && id.second == t.value)
            return true;
    return false;
}

bool isWordStart(char c)
{
    return isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isWordChar(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Splits a line into tokens and closes it with T_END, so the list is never empty; a null line
// reads as an empty one. Commas, colons and semicolons get kinds of their own because
// k18MapAsmNames acts on them, while other punctuation is T_OTHER.
std::vector<tok_t> tokenize(const char *line)
{
    std::vector<tok_t> out;
    const char *p = line ? line : "";
    while (*p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            p++;
        } else if (c == ',' || c == ':' || c == ';') {
            out.push_back({c == ',' ? T_COMMA : c == ':' ? T_COLON : T_SEMI, std::string(1, c), -1, 0});
            p++;
        } else if (isdigit(static_cast<unsigned char>(c))) {
            const char *start = p++;
            // One radix letter may follow the first digit, so "0x1F" and "0b101" are each a single
            // number and their letters don't turn into a name to be mapped.
            if (*p == 'B' || *p == 'X' || *p == 'b' || *p == 'x')
                p++;
            while (isxdigit(static_cast<unsigned char>(*p)))
                p++;
            out.push_back({T_NUMBER, std::string(start, p), -1, 0});
        } else if (isWordStart(c)) {
            const char *start = p;
            while (isWordChar(*p))
                p++;
            tok_t t{T_IDENT, std::string(start, p), -1, 0};
            t.token = kwToken(t.text.c_str(), &t.value);
            if (t.token >= 0)
                t.kind = T_KEYWORD;
            else
                t.value = 0;
            out.push_back(std::move(t));
        } else {
            out.push_back({T_OTHER, std::string(1, c), -1, 0});
            p++;
        }
    }
    out.push_back({T_END, "", -1, 0});
    return out;
}

// Turns "count" into "_count" and enters it in the table. When a symbol is found, its own
// assembler name becomes the key, since that may differ from the name looked up. Without a symbol
// the entry is still made, and k18AsmCName tries the lookup again later.
const char *mapName(const std::string &ident)
{
    const char *name = strcache_printf("_%s", ident.c_str());
    sym_symbol_t *sym = symLookup(name);
    if (sym)
        name = symName(sym);
    if (!asmNames) {
        asmNames = hash_new(23, hash_strhash, hash_strcmp);
        asmOrder = vec_new();
    }
    auto *e = static_cast<asmname_t *>(hash_lookup(asmNames, name));
    if (!e) {
        e = static_cast<asmname_t *>(calloc(1, sizeof(asmname_t)));
        e->cname = strcache_dup(ident.c_str());
        hash_insert(asmNames, name, e);
        vec_add(asmOrder, const_cast<char *>(name));
    }
    // Set at every mention, not just the first, because the symbol may have been declared since
    // the entry was made.
    e->sym = sym;
    return name;
}

} // namespace

// Walks the line until a token rules out further operands: a semicolon, an instruction outside the
// list, or a comma after anything but movff and lfsr. So "movff a, b" gives _a and _b, while
// "movwf a, b" stops at the comma with _a alone. A label before a colon is mapped too, but counts
// for nothing later unless a symbol stands behind it.
vec_t *k18MapAsmNames(const char *line)
{
    vec_t *names = vec_new();
    const std::vector<tok_t> toks = tokenize(line);
    const tok_t *lastKeyword = nullptr;
    static const ident_t movff = identity("movff"), lfsr = identity("lfsr");
    for (const tok_t &t : toks) {
        bool more = true;
        switch (t.kind) {
        case T_IDENT:
            if (t.text != "main")
                vec_add(names, const_cast<char *>(mapName(t.text)));
            break;
        case T_NUMBER:
        case T_COLON:
        case T_OTHER:
            break;
        case T_COMMA: {
            // Before any keyword the pair is -1 and 0, the identity of a word that is no keyword.
            const ident_t last = lastKeyword ? ident_t{lastKeyword->token, lastKeyword->value} : ident_t{-1, 0};
            more = last == movff || last == lfsr;
            break;
        }
        case T_KEYWORD:
            lastKeyword = &t;
            more = takesOperands(t);
            break;
        case T_SEMI:
        case T_END:
            more = false;
            break;
        }
        // The breaks inside the switch leave only the switch; this one ends the scan of the line.
        if (!more)
            break;
    }
    return names;
}

const char *k18AsmCName(const char *asmName)
{
    auto *e = asmNames && asmName ? static_cast<asmname_t *>(hash_lookup(asmNames, asmName)) : nullptr;
    if (!e)
        return nullptr;
    // In-line code may name an object declared further down, so a missing symbol is looked up
    // again at each request and kept once found.
    if (!e->sym)
        e->sym = symLookup(asmName);
    return e->sym ? e->cname : nullptr;
}

// None until the first name is mapped. This is the table's own list, not a copy, so callers must
// not free it.
vec_t *k18AsmNames()
{
    return asmOrder;
}

// The debug_source line is written in every mode, the rest in the K18 modes only. Each name with a
// symbol gets one "global _count, count" line in first-mention order; names without a symbol, such
// as labels, are passed over, and "None." appears when nothing was written.
void emitK18AsmExterns()
{
    emit("\tdebug_source C\n");
    if (!cmode_test(CMODE_K18 | CMODE_K18E))
        return;
    emit(";;\n;; K18 inline assembly external references (forward declarations)\n;;\n");
    bool any = false;
    for (uint32_t i = 0; asmOrder && i < vec_size(asmOrder); i++) {
        const char *name = static_cast<const char *>(vec_elementAt(asmOrder, i));
        if (const char *cname = k18AsmCName(name)) {
            emit("global %s, %s\n", name, cname);
            any = true;
        }
    }
    if (!any)
        emit(";; None.\n");
}

void k18_asmNamesReset()
{
    asmNames = nullptr;
    asmOrder = nullptr;
}
