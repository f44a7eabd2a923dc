// The "[p" records: one item after another, each chosen by the first
// character of its keyword, up to the record's "]".
#include "lex_pragma.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "alert.h"
#include "cfgdata.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "stringcache.h"
#include "sym.h"
#include "trees_walk.h"

lex_pragma_state_t lex_pragma_state;

namespace {

// Per source file: old psect name to new; ordered so that output never
// depends on hashing.
std::map<std::string, std::map<std::string, std::string>> psectRenames;
// Null until a "v" item with a readable list; lex_pragma_reset frees it.
regset_t *globalRegs; // the "v" item's register set
const char *cfgPrefixUsed;

// A word's position is the value stored in lex_state.switchstrategy, so the order must not change.
// "auto" is 0, the value endFunction goes back to.
const char *const switchWords[] = {"auto",      "simple",     "search",      "direct",      "speed",       "space",
                                   "time",      "jumptable",  "rangetable",  "spacedrange", "locatedrange"};

bool isListSep(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '(' || c == ')' || c == ':';
}

// The numbers of a list token.
std::vector<long long> numberList(const char *tok)
{
    // "3, x7 0x10" gives 3 and 16: the prefix chooses the base, and x7 is passed over as a word.
    std::vector<long long> out;
    const char *p = tok;
    while (*p) {
        while (*p && isListSep(*p))
            p++;
        if (!*p)
            break;
        char *end = nullptr;
        long long v = strtoll(p, &end, 0);
        // strtoll did not move, so the word has to be stepped over here or the loop would never
        // end.
        if (end == p) {
            // Not a number: skip the word.
            while (*p && !isListSep(*p))
                p++;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

// Message states of a list, up to its first 0.
void messageStates(const char *tok, unsigned state)
{
    // In "203, 0, 350" only 203 changes state, as the 0 ends the list. Negative numbers are passed
    // over.
    for (long long n : numberList(tok)) {
        if (n == 0)
            break;
        if (n > 0)
            alert_state_op(static_cast<unsigned>(n), state);
    }
}

// The lexer reuses its token text, so callers that hold several tokens need this copy. LEX_EOF
// goes through uncopied because it is compared by address.
const char *nextToken(lex_input_t *in)
{
    const char *t = lexGetToken(in);
    return t == LEX_EOF ? t : strcache_dup(t);
}

// Creates a symbol that is not there yet, so an item may name a function before its declaration.
// End of input raises 714 and gives null.
sym_symbol_t *nameArg(lex_input_t *in)
{
    const char *t = lexGetName(in);
    if (t == LEX_EOF) {
        alert(714);
        return nullptr;
    }
    return symFindOrCreate(t);
}

// The expression is reduced before the test, so one that folds to a constant is accepted as well.
// On failure the value is 0 and 714 has been raised.
bool constArg(lex_input_t *in, int64_t *value)
{
    trees_node_t *n = getexpr(in);
    if (n)
        n = cg_interim.reduceExpr(n);
    const bool ok = n && n->t_op == CONST;
    *value = ok ? n->t_val : 0;
    if (!ok)
        alert(714);
    if (n)
        nodeFreeTree(n);
    return ok;
}

// Takes a single token as a number. The value may only be used when this returns true: "12x"
// stores 12 but is refused.
bool numberArg(lex_input_t *in, int64_t *value)
{
    const char *t = nextToken(in);
    char *end = nullptr;
    if (t == LEX_EOF || !*t) {
        alert(714);
        return false;
    }
    *value = strtoll(t, &end, 0);
    if (*end) {
        alert(714);
        return false;
    }
    return true;
}

void psectItem(const char *value)
{
    const char *sep = strpbrk(value, ":=");
    if (!sep || sep == value || !sep[1]) {
        alert(733, value);
        return;
    }
    std::string oldname(value, static_cast<size_t>(sep - value));
    std::string newname(sep + 1);
    // The new name ends at the next separator, so "a=b:c" renames a to b. In "a==b" nothing is
    // left before the second "=", which raises 733.
    newname = newname.substr(0, newname.find_first_of(":=;"));
    if (newname.empty()) {
        alert(733, value);
        return;
    }
    if (!featureScan)
        emit(";\tpragma psect %s=%s\n", oldname.c_str(), newname.c_str());
    auto &table = psectRenames[lex_state.curfile ? lex_state.curfile : ""];
    // The first rename of a psect within a source file stays in the table.
    if (!table.count(oldname))
        table[oldname] = newname;
    if (oldname == "text")
        lex_state.textpsect = strcache_dup(newname.c_str());
}

// Stack sizes: a name and a hexadecimal size in one token.
void stackItem(const char *tok)
{
    const char *sep = strpbrk(tok, " ,\r\t()");
    if (!sep || sep == tok) {
        alert(735, tok);
        return;
    }
    std::string name(tok, static_cast<size_t>(sep - tok));
    const char *p = sep;
    while (*p && strchr(" ,\r\t()", *p))
        p++;
    char *end = nullptr;
    // The size is always read as hexadecimal, so "main 200" means 512 bytes and is written back as
    // 0200h.
    unsigned long long size = strtoull(p, &end, 16);
    if (end == p) {
        alert(735, tok);
        return;
    }
    // The two mode names share one flag, so only the first such item is written; another one
    // raises 736.
    if (name == "USR_MODE" || name == "SYS_MODE") {
        if (lex_pragma_state.stackmode) {
            alert(736);
            return;
        }
        lex_pragma_state.stackmode = true;
    }
    emit("\tGLOBAL __%s\n", name.c_str());
    // The leading 0 keeps a size such as ff from being written as ffh, which an assembler would
    // take for a name.
    emit("\t__%s\tEQU 0%llxh\n", name.c_str(), size);
}

// One item; false when the older compiler's handler took the record.
bool pragmaItem(const char *kw, lex_input_t *in)
{
    const char c = kw[0];
    // Keywords outside this range, capitals among them, are offered to the older handler first.
    // When it accepts one, false tells lexParsePragma to stop reading the record.
    if (c < ']' || c > 'z') {
        if (k18SectionPragma(c, in))
            return false;
        alert(715, c);
        return true;
    }
    int64_t v = 0;
    switch (c) {
    case 'a':
        // "addrqual" shares its letter with the item that gives a function's two sizes, so the
        // whole word is checked first.
        if (strcmp(kw, "addrqual") == 0) {
            const char *w = nextToken(in);
            if (w != LEX_EOF)
                cg_interim.setAddrqual(w);
        } else if (sym_symbol_t *fn = nameArg(in)) {
            int64_t autos = 0, args = 0;
            if (constArg(in, &autos) && constArg(in, &args)) {
                // Sizes only grow: with 12 recorded, 8 changes nothing and 20 replaces it. The
                // test for a positive value makes the unsigned comparison sound.
                if (autos > 0 && static_cast<uint64_t>(autos) > fn->s_autosize)
                    fn->s_autosize = static_cast<uint32_t>(autos);
                if (args > 0 && static_cast<uint64_t>(args) > fn->s_argsize)
                    fn->s_argsize = static_cast<uint32_t>(args);
            }
        }
        break;
    case 'b': {
        const char *t = nextToken(in);
        if (t != LEX_EOF)
            stackItem(t);
        break;
    }
    case 'c':
        if (sym_symbol_t *s = nameArg(in)) {
            const char *t = nextToken(in);
            if (t != LEX_EOF)
                s->s_callname = t;
        }
        break;
    case 'd': {
        // The second word is read only if there was a first, so end of input is not read past.
        const char *w1 = nextToken(in), *w2 = w1 == LEX_EOF ? LEX_EOF : nextToken(in);
        if (w1 != LEX_EOF && w2 != LEX_EOF && strcmp(w1, "quals") == 0 &&
            (strcmp(w2, "on") == 0 || strcmp(w2, "off") == 0)) {
            lex_state.qualdump = strcmp(w2, "on") == 0;
        } else {
            std::string words = "dump ";
            words += w1 == LEX_EOF ? "" : w1;
            if (w2 != LEX_EOF) {
                words += " ";
                words += w2;
            }
            alert(335, words.c_str());
        }
        break;
    }
    case 'e':
    case 'g':
    case 'n':
    case 'y': {
        const char *t = nextToken(in);
        // The four letters differ only in the state they set: e is 4, g is 3, n is 1 and y is 0.
        const unsigned state = c == 'e' ? 4 : c == 'g' ? 3 : c == 'n' ? 1 : 0;
        if (t != LEX_EOF)
            messageStates(t, state);
        break;
    }
    case 'f':
    case 'h':
        // Bits are added to those already there, so several items for one function add up.
        if (sym_symbol_t *s = nameArg(in))
            if (constArg(in, &v))
                (c == 'f' ? s->s_printfuse : s->s_sfusage) |= static_cast<uint64_t>(v);
        break;
    case 'i':
        if (sym_symbol_t *s = nameArg(in)) {
            s->s_flags2 |= S2_NOCALLS;
            bitset_clear(&s->s_regs);
        }
        break;
    case 'k':
    // No argument is read, so the next token is taken as a new keyword.
    case 'o':
        break;
    case 'l':
        if (!numberArg(in, &v))
            break;
        if (strcmp(kw, "libnum") == 0) {
            // Everything below -1 becomes -1, which lexFuncLibnum treats as no fixed number.
            lex_state.libnum = v < -1 ? -1 : static_cast<int32_t>(v);
        } else {
            // Each level is a bit: level 1 turns the starting mask 1 into 3. Levels above 2 raise
            // 1372 but are still set, up to 31, where the shift has to stop.
            if (v > 2)
                alert(1372, 2u);
            if (v >= 0 && v < 32)
                lex_pragma_state.intlevels |= 1u << v;
        }
        break;
    case 'm':
        if (strcmp(kw, "mainexit") == 0) {
            lex_pragma_state.mainexit = true;
            break;
        }
        if (strcmp(kw, "minzor_subsets") == 0) {
            if (numberArg(in, &v))
                lex_state.minzorcount = v < 0 ? 0 : static_cast<uint32_t>(v);
            break;
        }
        // Other words under "m" are read as a switch item, the same as "w".
        [[fallthrough]];
    case 'w': {
        const char *w = nextToken(in);
        // The index found is the strategy: "speed" stores 4. An unknown word raises 737 and leaves
        // the current strategy alone.
        uint32_t i = 0;
        for (; w != LEX_EOF && i < sizeof switchWords / sizeof switchWords[0]; i++)
            if (strcmp(w, switchWords[i]) == 0)
                break;
        if (w == LEX_EOF || i == sizeof switchWords / sizeof switchWords[0])
            alert(737, w == LEX_EOF ? "" : w);
        else
            lex_state.switchstrategy = i;
        break;
    }
    case 'p':
        // The number is read only to get past it; the mask is cleared whatever it says.
        numberArg(in, &v);
        sym_packmask = 0;
        break;
    case 'r':
        if (numberArg(in, &v)) {
            if (v > 255 || v < 0)
                alert(738, static_cast<int>(lex_pragma_state.retoffset));
            lex_pragma_state.retoffset = static_cast<uint8_t>(v);
        }
        break;
    case 's': {
        const char *t = nextToken(in);
        if (t != LEX_EOF)
            psectItem(t);
        break;
    }
    case 'u':
        if (sym_symbol_t *s = nameArg(in)) {
            const char *t = nextToken(in);
            // A missing or unreadable list clears the symbol's set, while the "v" item below
            // leaves the global set as it was.
            regset_t *set = t == LEX_EOF ? nullptr : cg_interim.regParseList(t);
            if (set)
                bitset_assign(&s->s_regs, set);
            else
                bitset_clear(&s->s_regs);
        }
        break;
    case 'v': {
        const char *t = nextToken(in);
        if (regset_t *set = t == LEX_EOF ? nullptr : cg_interim.regParseList(t))
            bitset_assign(&globalRegs, set);
        break;
    }
    case 'x':
        // Takes everything up to the "]", which it pushes back so that lexParsePragma still finds
        // the end of the record.
        configTokens(in);
        break;
    case 'z':
        mach_pragma(in);
        break;
    default:
        if (k18SectionPragma(c, in))
            return false;
        alert(715, c);
        break;
    }
    return true;
}

bool isNumber(const char *text, uint32_t *value)
{
    if (!*text)
        return false;
    char *end = nullptr;
    unsigned long long v = strtoull(text, &end, 0);
    // The whole text must be a number; otherwise the caller's value is left as it was.
    if (*end)
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool legacyMode()
{
    return legacyConfig || lexIsVersion32();
}

} // namespace

// A record normally ends at its "]", or early when the older handler took it over. Running out of
// input first raises 714.
void lexParsePragma(lex_input_t *in)
{
    const char *kw = nextToken(in);
    while (kw != LEX_EOF) {
        if (strcmp(kw, "]") == 0)
            return;
        if (!pragmaItem(kw, in))
            return;
        kw = nextToken(in);
    }
    alert(714);
}

const char *lexTextPsect()
{
    // Uses find rather than indexing, so that a lookup does not add an empty table for the file.
    auto f = psectRenames.find(lex_state.curfile ? lex_state.curfile : "");
    if (f == psectRenames.end())
        return nullptr;
    auto r = f->second.find("text");
    return r == f->second.end() ? nullptr : strcache_dup(r->second.c_str());
}

const char *lexPsectName(const char *name)
{
    // The current function's own text psect goes before the renames of the file. A name found in
    // neither is returned unchanged.
    if (strcmp(name, "text") == 0 && lex_state.curfunc && lex_state.curfunc->s_textpsect)
        return lex_state.curfunc->s_textpsect;
    auto f = psectRenames.find(lex_state.curfile ? lex_state.curfile : "");
    if (f != psectRenames.end()) {
        auto r = f->second.find(name);
        if (r != f->second.end())
            return strcache_dup(r->second.c_str());
    }
    return name;
}

int32_t lexFuncLibnum()
{
    // A number set by "libnum" wins. Without one, the subset count decides between the general
    // library number and taking turns.
    if (lex_state.libnum != -1)
        return lex_state.libnum;
    if (lex_state.minzorcount == 0) {
        lex_pragma_state.roundrobin = 0;
        return cg_interim.libraryNumber();
    }
    const int32_t base = static_cast<int32_t>(cg_interim.libraryCount());
    const int32_t count = static_cast<int32_t>(lex_state.minzorcount);
    int32_t n = lex_pragma_state.roundrobin;
    // With a base of 10 and a count of 3 the results run 11, 12, 13 and then 11 again. A stored
    // value outside that range, such as the initial 0, also starts at 11.
    n = n <= base || n >= base + count ? base + 1 : n + 1;
    lex_pragma_state.roundrobin = n;
    return n;
}

void configSetting(const char *name, const char *value)
{
    uint32_t number = 0;
    const bool numeric = isNumber(value, &number);
    // Registers are tried before settings, and a register takes only a number. If its value is not
    // numeric, the name is not looked up as a setting and the alert follows.
    if (cfg_reg_t *reg = cfg_find_reg_by_name(name)) {
        if (numeric) {
            cfg_program_reg_value(reg, number);
            return;
        }
    } else if (cfg_setting_t *s = cfg_find_setting(name)) {
        // Value names go before numbers, so a value whose name looks like a number is still found
        // by name.
        if (cfg_find_value_by_name(s, value)) {
            cfg_program_setting(name, value);
            return;
        }
        if (numeric) {
            cfg_program_setting_value(s, number);
            return;
        }
    }
    if (legacyMode())
        alert(714);
    else
        alert(1363, name, value);
}

void configTokens(lex_input_t *in)
{
    vec_t *tokens = vec_new();
    for (;;) {
        const char *t = nextToken(in);
        if (t == LEX_EOF)
            break;
        if (strcmp(t, "]") == 0) {
            // The "]" is given back because the record loop in lexParsePragma needs it to stop.
            lexPushBack(t);
            break;
        }
        vec_add(tokens, const_cast<char *>(t));
    }
    const uint32_t n = vec_size(tokens);
    if (n == 0) {
        alert(legacyMode() ? 714 : 1361);
    } else if (legacyMode()) {
        for (uint32_t i = 0; i < n; i++) {
            const char *t = static_cast<const char *>(vec_elementAt(tokens, i));
            // In legacy mode each token is a complete pair, so "A=B" sets A to B. A token with
            // either side empty raises 714, and the rest are still handled.
            const char *eq = strchr(t, '=');
            if (!eq || eq == t || !eq[1]) {
                alert(714);
                continue;
            }
            std::string name(t, static_cast<size_t>(eq - t));
            configSetting(name.c_str(), eq + 1);
        }
    } else {
        vec_t *rest = vec_new();
        for (uint32_t i = 0; i < n; i++) {
            const char *t = static_cast<const char *>(vec_elementAt(tokens, i));
            // "__config" is dropped with an alert only while no other word has been kept; after
            // that it is passed on like the rest.
            if (vec_size(rest) == 0 && strcmp(t, "__config") == 0) {
                alert(714);
                continue;
            }
            vec_add(rest, const_cast<char *>(t));
        }
        // configSetting goes along as the callback, so both modes can end in the same lookup and
        // alerts.
        if (vec_size(rest))
            cfg_parse_pragma(rest, configSetting);
        vec_free(rest);
    }
    // Only the vector is freed; its strings come from the string cache.
    vec_free(tokens);
}

// Writes a setting as an assembler directive: a how of 0 gives the quoted value name, anything
// else the number in hexadecimal.
void cfgEmitDirective(const char *name, int how, const char *valueName, uint64_t number)
{
    emit("\tconfig %s = ", name);
    if (how == 0)
        emit("\"%s\"", valueName ? valueName : "");
    else
        emit("0x%llX", static_cast<unsigned long long>(number));
    emit("\n");
}

void cfgEmitSymbol(const char *name, int how, const char *valueName, uint64_t number)
{
    // The prefix is fixed at its first use and stays until lex_pragma_reset, so all symbols of a
    // run share it.
    if (!cfgPrefixUsed)
        cfgPrefixUsed = cfgPrefix ? cfgPrefix : "__cfg_";
    // Either the name or the number carries the value. WDT set to OFF under the default prefix
    // gives __cfg_WDT$OFF equ 0x0, while a number leaves the part after "$" empty.
    const char *vname = how == 0 && valueName ? valueName : "";
    const unsigned long long num = how == 0 ? 0 : static_cast<unsigned long long>(number);
    emit("global %s%s$%s\n", cfgPrefixUsed, name, vname);
    emit("%s%s$%s equ 0x%llX\n", cfgPrefixUsed, name, vname, num);
}

void cfgEmitAll()
{
    if (!cfg_is_enabled() || !cfg_load())
        return;
    emit("; #config settings\n");
    const bool byAsm = (pragmaconfigFlags & PRAGMACONFIG_AS) != 0;
    // Both writers take the same arguments, so the loop below need not know which form is in use.
    auto write = byAsm ? cfgEmitDirective : cfgEmitSymbol;
    if (byAsm) {
        const char *always = (runtimeFlags & RUNTIME_CONFIG) ? "always" : "off";
        emit("\tconfig pad_punits      = on\n");
        emit("\tconfig apply_mask      = off\n");
        emit("\tconfig ignore_cmsgs    = off\n");
        emit("\tconfig default_configs = %s\n", always);
        emit("\tconfig default_idlocs  = %s\n", always);
    }
    // cfg_next_reg continues from a stored position, so the walk has to be rewound first.
    cfg_rewind();
    while (cfg_reg_t *reg = cfg_next_reg()) {
        const uint32_t ns = cfg_count_settings(reg);
        // A register without settings is written as a whole, and only if a value was programmed
        // into it.
        if (ns == 0) {
            if (reg->state == CFG_PROGRAMMED)
                write(cfg_get_reg_name(reg), 1, nullptr, reg->value);
            continue;
        }
        vec_t *settings = cfg_get_settings(reg);
        for (uint32_t i = 0; i < vec_size(settings); i++) {
            auto *s = static_cast<cfg_setting_t *>(vec_elementAt(settings, i));
            // Settings chosen by name are written by name and those given a number by number; one
            // in any other state is left out.
            if (s->state == CFG_NAMED && s->chosen)
                write(cfg_get_setting_name(s), 0, cfg_get_value_name(s->chosen), 0);
            else if (s->state == CFG_PROGRAMMED)
                write(cfg_get_setting_name(s), 1, nullptr, s->number);
        }
    }
}

void lex_pragma_reset()
{
    lex_pragma_state = {};
    psectRenames.clear();
    // The set is freed before its pointer is cleared, so a second reset finds nothing to free.
    if (globalRegs)
        bitset_free(globalRegs);
    globalRegs = nullptr;
    cfgPrefixUsed = nullptr;
}
