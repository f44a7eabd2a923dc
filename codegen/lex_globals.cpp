// Global objects once the inputs are read: the pending list sorted into the
// four object lists, their totals, the order data is laid out in, the
// floating-constant table, the per-file line map, end labels and the file
// and line directives that tie the assembly to the C sources.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "alert.h"
#include "cg_emit.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cmode.h"
#include "lex.h"
#include "qvdebug.h"
#include "sym.h"

lex_totals_t lex_totals;

namespace {

bool classified; // the pending list has been sorted at least once
// Membership of the pending list and of the list of all globals.
std::set<sym_symbol_t *> pendingSet, globalSet;

std::vector<lex_fconst_t> fconsts;
std::map<std::string, std::vector<std::pair<uint32_t, void *>>> lineMap;
std::set<std::string> endLabels;

struct {
    std::string file;   // last file written
    bool haveFile;
    uint16_t line;      // last line, as the directive compares it
    bool active;        // a directive is being written
} directive;

bool isFunction(sym_symbol_t *s)
{
    sym_type_t *t = typeUnqual(s->s_type);
    return t && t->t_item == T_FTN;
}

void putOn(sym_symbol_t *s, vec_t *&list)
{
    if (!list)
        list = vec_new();
    if (s->s_initlist == list)
        return;
    // A symbol classified again moves: it is on one list only.
    if (s->s_initlist)
        vec_remove(s->s_initlist, s);
    vec_add(list, s);
    s->s_initlist = list;
}

void classify(sym_symbol_t *s)
{
    const bool absolute = (s->s_flags & ABSADDR) != 0;
    const bool declOnly = (s->s_flags & S_DECLONLY) != 0;
    if (typeQuals(s->s_type) & Q_CONST) {
        s->s_type = typeRemoveQuals(s->s_type, Q_CONST);
        if (!s->s_init && !absolute && !declOnly)
            alert(746, symName(s));
        putOn(s, lex_state.constlist);
        if (!s->s_space)
            s->s_space = sym_codespace;
        return;
    }
    if (s->s_init) {
        s->s_type = typeRemoveQuals(s->s_type, Q_PERSISTENT);
        putOn(s, lex_state.initlist);
        return;
    }
    if (!(absolute && !declOnly) && !(typeQuals(s->s_type) & Q_PERSISTENT) && !symHasSpecifier(s, "__noload__")) {
        putOn(s, lex_state.clearlist);
        sym_type_t *t = typeUnqual(s->s_type);
        // It starts as a null pointer.
        if (t && t->t_item == T_PTR)
            if (sym_symbol_t *null = nullTargetSym())
                pointArc(symPoint(s), 1, symAddrPoint(null), 0);
        return;
    }
    putOn(s, lex_state.keptlist);
}

uint32_t listBytes(const vec_t *list, bool skipAbsolute)
{
    uint64_t n = 0;
    for (uint32_t i = 0; list && i < vec_size(list); i++) {
        auto *s = static_cast<sym_symbol_t *>(vec_elementAt(list, i));
        // Storage of an object only declared here lies elsewhere.
        if (s->s_flags & S_DECLONLY)
            continue;
        if (skipAbsolute && (s->s_flags & ABSADDR))
            continue;
        n += symSize(s);
    }
    return n > 0xffffffffull ? 0xffffffffu : static_cast<uint32_t>(n);
}

void computeTotals()
{
    lex_totals.initsize = listBytes(lex_state.initlist, false);
    lex_totals.keptsize = listBytes(lex_state.keptlist, true);
    lex_totals.clearsize = listBytes(lex_state.clearlist, false);
    lex_totals.constsize = listBytes(lex_state.constlist, false);
}

// The older compiler's order of objects within a space.
int sectionOrder(const sym_symbol_t *a, const sym_symbol_t *b)
{
    return cmode_test(CMODE_K18 | CMODE_K18E) ? cmpBySection(a, b) : 0;
}

bool isOutputFile(const char *file)
{
    return asmOutputName && strcmp(file, asmOutputName) == 0;
}

} // namespace

void lexMoveObject(sym_symbol_t *sym, vec_t *&list)
{
    putOn(sym, list);
}

void allocListAdd(sym_symbol_t *sym)
{
    DB_ASSERT(sym && sym->s_class == VAR);
    if (!lex_state.alloclist)
        lex_state.alloclist = vec_new();
    if (!lex_state.globals)
        lex_state.globals = vec_new();
    if (!pendingSet.insert(sym).second)
        return;
    vec_add(lex_state.alloclist, sym);
    // The pending list empties; the space code looks for absolute objects
    // among all globals read.
    if (globalSet.insert(sym).second)
        vec_add(lex_state.globals, sym);
}

int lexGlobalOrder(const void *pa, const void *pb)
{
    const auto *a = *static_cast<sym_symbol_t *const *>(pa);
    const auto *b = *static_cast<sym_symbol_t *const *>(pb);
    if (a == b)
        return 0;
    if (a->s_space && b->s_space) {
        if (a->s_space->v_serial != b->s_space->v_serial)
            return a->s_space->v_serial < b->s_space->v_serial ? -1 : 1;
        if (const int k = sectionOrder(a, b))
            return k;
    }
    const bool ta = (a->s_flags2 & S2_ADDRTAKEN) != 0, tb = (b->s_flags2 & S2_ADDRTAKEN) != 0;
    if (ta != tb)
        return ta ? 1 : -1;
    const uint32_t la = a->s_type ? typeAlign(a->s_type) : 0, lb = b->s_type ? typeAlign(b->s_type) : 0;
    if (la != lb)
        return la > lb ? -1 : 1;
    const uint32_t sa = symSize(const_cast<sym_symbol_t *>(a)), sb = symSize(const_cast<sym_symbol_t *>(b));
    if (sa != sb)
        return sa > sb ? -1 : 1;
    return a->s_serial > b->s_serial ? -1 : a->s_serial < b->s_serial ? 1 : 0;
}

void lexFlushAllocList()
{
    // Classifying may declare more objects: round until none is pending.
    while (lex_state.alloclist && vec_size(lex_state.alloclist)) {
        vec_t *pending = lex_state.alloclist;
        lex_state.alloclist = vec_new();
        pendingSet.clear();
        for (uint32_t i = 0; i < vec_size(pending); i++) {
            auto *s = static_cast<sym_symbol_t *>(vec_elementAt(pending, i));
            if (isFunction(s) || (s->s_storage != GLOBVAR && s->s_storage != STOR_STATIC))
                continue;
            classify(s);
        }
        vec_free(pending);
    }
    for (vec_t *list : {lex_state.initlist, lex_state.constlist, lex_state.clearlist, lex_state.keptlist})
        if (list)
            vec_sort(list, lexGlobalOrder);
    classified = true;
    computeTotals();
}

void lexPrepareGlobals()
{
    if (classified && !(lex_state.alloclist && vec_size(lex_state.alloclist)))
        computeTotals();
    else
        lexFlushAllocList();
}

// ------------------------------------------------------ floating constants

uint32_t lexFconstIndex(trees_node_t *node)
{
    DB_ASSERT(node && node->t_op == FCONST);
    const lex_fconst_t want{node->t_fval, nodeSize(node), node->t_type ? typeQuals(node->t_type) : 0};
    for (size_t i = 0; i < fconsts.size(); i++) {
        const lex_fconst_t &e = fconsts[i];
        // Equal bit patterns: -0.0 keeps its own entry.
        if (e.size == want.size && e.quals == want.quals && memcmp(&e.value, &want.value, sizeof e.value) == 0)
            return static_cast<uint32_t>(i + 1);
    }
    if (fconsts.size() == fconsts.capacity())
        fconsts.reserve(fconsts.size() + 20);
    fconsts.push_back(want);
    return static_cast<uint32_t>(fconsts.size());
}

uint32_t lexFconstCount()
{
    return static_cast<uint32_t>(fconsts.size());
}

const lex_fconst_t *lexFconstAt(uint32_t number)
{
    return number >= 1 && number <= fconsts.size() ? &fconsts[number - 1] : nullptr;
}

// ------------------------------------------------------------- line map

void lexLineMapAdd(void *item)
{
    lineMap[lex_state.curfile ? lex_state.curfile : ""].emplace_back(lex_state.curline, item);
}

void *lexLineMapFind(const char *file, uint32_t line)
{
    auto it = lineMap.find(file ? file : "");
    if (it == lineMap.end())
        return nullptr;
    void *found = nullptr;
    for (const auto &[at, item] : it->second)
        if (at <= line)
            found = item;
    return found;
}

// ------------------------------------------------------------ directives

void emitEndLabel(sym_symbol_t *sym)
{
    // A silent run writes nothing, so it must not use up the name.
    if (suppress_output)
        return;
    const char *name = symName(sym);
    if (!name || !endLabels.insert(name).second)
        return;
    emit("\tglobal __end_of%s\n__end_of%s:\n", name, name);
}

void emitFileLine(uint32_t line, const char *file, bool force)
{
    // A nameless position (the start of a stream) gives no directive.
    if (suppress_output || directive.active || !file || !*file)
        return;
    directive.active = true;
    const bool output = isOutputFile(file);
    if (!force && directive.haveFile && directive.file == file) {
        if (output) {
            emit("\tline\t#\n");
        } else if (static_cast<uint16_t>(line) != directive.line) {
            emitPsectDirective(false);
            emit("\tline\t%d\n", static_cast<int>(line));
        }
    } else {
        emitPsectDirective(false);
        emit("\tfile\t\"%s\"\n", file);
        if (output) {
            emit("\tline\t#\n");
        } else {
            emitPsectDirective(false);
            emit("\tline\t%d\n", static_cast<int>(line));
        }
    }
    directive.file = file;
    directive.haveFile = true;
    if (!output)
        directive.line = static_cast<uint16_t>(line);
    directive.active = false;
}

void lexEmitFileLine(uint32_t line, const char *file, bool force)
{
    emitFileLine(line, file, force);
}

void lexForgetFileLine()
{
    directive.file.clear();
    directive.haveFile = false;
    directive.line = 0;
}

void lex_globals_reset()
{
    classified = false;
    pendingSet.clear();
    globalSet.clear();
    lex_totals = lex_totals_t{};
    fconsts.clear();
    lineMap.clear();
    endLabels.clear();
    directive.file.clear();
    directive.haveFile = false;
    directive.line = 0;
    directive.active = false;
}
