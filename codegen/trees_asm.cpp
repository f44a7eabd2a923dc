// Comment and in-line assembly records ("[;"): a comment becomes output
// text or the pending comment, an assembly statement a "[;" node. Every C
// name the assembly uses is recorded, so that the variable is not taken
// for unused, the linker pulls in its definition and a function called
// from assembly gets an interrupt level.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cmode.h"
#include "lex.h"
#include "mach.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"

namespace {

constexpr size_t COMMENT_MAX = 512;

std::vector<std::string> splitWords(const char *line)
{
    std::vector<std::string> words;
    const char *p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n')
            p++;
        if (!*p)
            return words;
        const char *start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n')
            p++;
        words.emplace_back(start, p);
    }
}

// "i[name]"constraint"(expr)" or the output form with "o"; nothing may
// follow the closing parenthesis.
bool operandValid(const std::string &t)
{
    if (t[0] == '!')
        return t.size() > 1;
    if (t[0] != 'i' && t[0] != 'o')
        return false;
    size_t i = 1;
    if (i >= t.size() || t[i] != '[')
        return false;
    i = t.find(']', i);
    if (i == std::string::npos || ++i >= t.size() || t[i] != '"')
        return false;
    i = t.find('"', i + 1);
    if (i == std::string::npos || ++i >= t.size() || t[i] != '(')
        return false;
    int depth = 0;
    for (; i < t.size(); i++) {
        if (t[i] == '(')
            depth++;
        else if (t[i] == ')' && --depth == 0)
            return i + 1 == t.size();
    }
    return false;
}

bool isWordChar(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '?';
}

bool isNameChar(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The functions that the body being read declares it calls with the
// assembler's fncall directive: named in its assembly, they are callees
// of the function (the call graph has the arc), not entries from assembly.
struct {
    const sym_symbol_t *owner = nullptr;
    std::vector<std::string> callees;
} fncalls;

bool declaredCallee(const char *name)
{
    if (fncalls.owner != lex_state.curfunc)
        return false;
    for (const std::string &c : fncalls.callees)
        if (c == name)
            return true;
    return false;
}

// "fncall caller,callee": the callee of the current function.
void noteFncall(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    if (strncmp(p, "fncall", 6) != 0 || (p[6] != ' ' && p[6] != '\t') || !lex_state.curfunc)
        return;
    const char *comma = strchr(p, ',');
    if (!comma)
        return;
    const char *end = comma + 1;
    while (isNameChar(*end))
        end++;
    if (fncalls.owner != lex_state.curfunc) {
        fncalls.owner = lex_state.curfunc;
        fncalls.callees.clear();
    }
    fncalls.callees.emplace_back(comma + 1, end);
}

// The functions whose assembly names their own parameters or locals at
// fixed addresses ("___wmul@a").
ptrset_t *ownFrameNamed;

void noteOwnFrame(const std::string &name, char next)
{
    sym_symbol_t *self = lex_state.curfunc;
    if (next != '@' || !self || !self->s_basename || name != self->s_basename)
        return;
    if (!ownFrameNamed)
        ownFrameNamed = ptrset_new(nullptr);
    ptrset_add(ownFrameNamed, self);
}

void noteNames(const char *text)
{
    noteFncall(text);
    if (cmode_test(CMODE_OVC | CMODE_SCD | CMODE_IAR)) {
        const char *p = text;
        while (*p) {
            if (!isWordChar(*p)) {
                p++;
                continue;
            }
            if (*p != '_') {
                while (isWordChar(*p))
                    p++;
                continue;
            }
            const char *start = p++;
            while (isNameChar(*p))
                p++;
            std::string name(start, p);
            noteOwnFrame(name, *p);
            if (*p)
                p++; // the character after the name
            if (name != "_main")
                asmNoteName(name.c_str());
        }
        return;
    }
    if (vec_t *names = k18MapAsmNames(text)) {
        for (uint32_t i = 0; i < vec_size(names); i++)
            asmNoteName(static_cast<const char *>(vec_elementAt(names, i)));
        vec_free(names);
    }
}

void commentLine(const char *line)
{
    if (featureScan)
        return;
    asmComments = true;
    // The driver's block around a stream is file scope.
    if (lex_state.level > lex_state.streamlevel) {
        if (!lex_state.comment)
            lex_state.comment = strcache_dup(line);
        else if (strlen(lex_state.comment) < COMMENT_MAX)
            lex_state.comment = strcache_printf("%s\n%s", lex_state.comment, line);
        return;
    }
    emit("%s\n", line);
}

} // namespace

trees_node_t *nodeReadAsmRecord(lex_input_t *in)
{
    char *abuf = lexReadLine(in);
    DB_ASSERT(abuf != NULL);
    const char *line = abuf;
    while (*line == ' ' || *line == '\t')
        line++;
    if (*line == ';') {
        commentLine(line);
        free(abuf);
        return nullptr;
    }
    std::vector<std::string> words = splitWords(line);
    std::string text;
    size_t i = 0;
    bool bad = words.empty() || words[0] != "<\"";
    if (!bad)
        i = 1;
    bool closed = false;
    for (; i < words.size(); i++) {
        if (words[i] == "\">") {
            closed = true;
            i++;
            break;
        }
        text += words[i];
        text += ' ';
    }
    if (bad || !closed)
        alert_once(714);
    trees_node_t *n = nodeAlloc();
    n->t_op = ASMNODE;
    n->t_type = type_void;
    text += '\n';
    n->t_text = strcache_dup(text.c_str());
    for (; i < words.size(); i++)
        if (!operandValid(words[i]))
            alert_once(714);
    noteNames(n->t_text);
    free(abuf);
    return n;
}

bool asmNamesOwnFrame(const sym_symbol_t *fn)
{
    return ownFrameNamed && ptrset_contains(ownFrameNamed, fn);
}

void asmNoteName(const char *name)
{
    sym_symbol_t *sym = symLookup(name);
    const char *key = sym && sym->s_basename ? sym->s_basename : strcache_dup(name);
    // A body that names its own function (its parameters and locals are
    // named after it) or a callee it declares only needs the callee's
    // module: neither is called from assembly.
    const sym_symbol_t *self = lex_state.curfunc;
    if ((self && self->s_basename && strcmp(self->s_basename, key) == 0) || declaredCallee(key)) {
        lexAddNeeded(key);
        return;
    }
    if (!asmRefNames)
        asmRefNames = hash_new(128, hash_strhash, hash_strcmp);
    auto *ref = static_cast<cg_asmref_t *>(hash_lookup(asmRefNames, key));
    if (ref) {
        ref->count++;
    } else {
        ref = static_cast<cg_asmref_t *>(alloc_zeroed(sizeof(cg_asmref_t)));
        ref->name = key;
        ref->count = 1;
        hash_insert(asmRefNames, key, ref);
    }
    lexAddNeeded(key);
    if (!sym)
        return;
    sym->s_flags2 |= S2_SHAREDACCESS;
    sym_type_t *t = typeUnqual(sym->s_type);
    if (t && t->t_item == T_FTN) {
        TRACEF("%s is entered from the assembly of %s", key,
               lex_state.curfunc && lex_state.curfunc->s_basename ? lex_state.curfunc->s_basename : "the file");
        const uint32_t saved = intlevel;
        int_addFunction(sym);
        intlevel = saved;
    }
}

namespace {

bool isAsmNameChar(char c)
{
    return isWordChar(c) || c == '@';
}

bool isFunctionSym(const sym_symbol_t *s)
{
    const sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

} // namespace

const char *asmLevelText(const char *text)
{
    sym_symbol_t *f = cg_curfunc;
    if (!text || !f || !(f->s_flags & S_LEVELDUP) || !f->s_levelcopies)
        return text;
    const sym_symbol_t *orig = nullptr;
    for (uint32_t i = 0; i < vec_size(f->s_levelcopies) && !orig; i++) {
        const auto *c = static_cast<const sym_symbol_t *>(vec_elementAt(f->s_levelcopies, i));
        if (c && !(c->s_flags & S_LEVELDUP))
            orig = c;
    }
    if (!orig)
        return text;
    // The body was written for the function: its own names (parameters,
    // result, scratch, the labels that start with its name) and its
    // callees become those of this level's copy.
    const std::string own = symName(orig);
    const std::string copy = symName(f);
    std::string out;
    const char *p = text;
    while (*p) {
        if (!isAsmNameChar(*p)) {
            out += *p++;
            continue;
        }
        const char *start = p;
        while (isAsmNameChar(*p))
            p++;
        std::string word(start, p);
        const size_t lead = word.find_first_not_of('?');
        const size_t at = word.find('@');
        if (lead == std::string::npos || (at != std::string::npos && at < lead)) {
            out += word;
            continue;
        }
        const std::string base = word.substr(lead, at == std::string::npos ? std::string::npos : at - lead);
        const std::string rest = at == std::string::npos ? "" : word.substr(at);
        std::string name = base;
        sym_symbol_t *sym = nullptr;
        if (base == own) {
            name = copy;
        } else if ((sym = symLookup(base.c_str())) != nullptr) {
            sym_symbol_t *c = isFunctionSym(sym) ? symLevelCopy(sym, intlevel) : nullptr;
            if (c && c != sym)
                name = symName(c);
        } else if (base.size() > own.size() && base.compare(0, own.size(), own) == 0 && base[own.size()] == '_') {
            name = copy + base.substr(own.size());
        }
        out += word.substr(0, lead) + name + rest;
    }
    return out == text ? text : strcache_dup(out.c_str());
}

void nodeEmitComment(trees_node_t *tp)
{
    if (suppress_output || !tp || !tp->t_text)
        return;
    const bool assembly = tp->t_text[0] != ';';
    if (assembly && !codecovRam)
        emit("# %d \"%s\"\n", static_cast<int>(lex_state.curline), lex_state.curfile ? lex_state.curfile : "");
    emit("%s", mach_routineText(asmLevelText(tp->t_text)));
    if (assembly)
        asm_emitted = true;
}
