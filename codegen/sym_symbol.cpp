// Symbol records, the symbol table with its block levels, assembler names,
// label numbers and messages at a symbol's position.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "matrix.h"
#include "qvdebug.h"
#include "ptrflags.h"
#include "stringcache.h"
#include "sym.h"
#include "sym_internal.h"

// Creates symbol records and keeps them in a table keyed by name, where the record found is the
// innermost declaration and s_outer chains to those it hides. Names entered above level 0 are
// logged as they go in, and symLeaveLevel works back through that log to restore or drop them when
// blocks close. The other functions work on single records: assembler names, register and
// reentrancy marks, copies per interrupt level, label numbers and alerts at a symbol's position.
// sym_table must exist before symEnter is called, while symLookup and symFindOrCreate also work
// without it.
hash_t *sym_table;
hash_t *sym_asmnames;
vec_t *sym_blockstack;
vec_t *switch_strategies;
skiplist_t *sym_arcs;
matrix_t *sym_membgroups;
matrix_t *sym_addrpoints;
vec_t *sym_ptrstructs;
ptrset_t *sym_allpoints;
uint32_t sym_packmask;
uint32_t sym_serial;
vec_t *varspace_all;
vec_t *varspace_sections;
vec_t *varspace_auto;
vec_t *varspace_bits;
sym_varspace_t *sym_codespace;
sym_varspace_t *sym_dataspace;
sym_varspace_t *sym_stackspace;
uint32_t point_serial;
bool pointGraphCompleted;

namespace {

std::map<uint32_t, sym_symbol_t *> string_literals; // by literal number
// Maps a (key, value) pair to a label number stored directly as the pointer value. A null entry
// means no label yet, which is why label 0 is not handed out.
matrix_t *label_map;
uint32_t label_counter;
uint32_t newLabels;
vec_t *level_names; // "i%d" by level
// Table entries of symbols of a block level: (the level at the time, name).
std::vector<std::pair<uint32_t, const char *>> entered;

const char *emptyIfNull(const char *s)
{
    return s ? s : "";
}

bool isFunction(const sym_symbol_t *sym)
{
    sym_type_t *t = typeUnqual(sym->s_type);
    return t && t->t_item == T_FTN;
}

// The highest set bit of an interrupt-level mask.
uint32_t levelSlot(uint32_t mask)
{
    uint32_t i = 0;
    // Counts the shifts until the mask is empty: 8 gives 3, while 1 and 0 both give 0, so callers
    // that must tell an empty mask apart have to test it first.
    while (mask >>= 1)
        i++;
    return i;
}

} // namespace

// The position comes from where the lexer stands now, and serials start at 1 because the counter
// is raised first. Names, level and the table entry are left to the caller.
sym_symbol_t *symAlloc()
{
    sym_symbol_t *s = static_cast<sym_symbol_t *>(alloc_zeroed(sizeof *s));
    s->s_serial = ++sym_serial;
    s->s_type = type_void;
    s->s_filename = lex_state.curfile;
    s->s_line = lex_state.curline;
    s->s_unit = lex_state.inputnum;
    s->s_regs = bitset_new();
    s->s_usedby = vec_new();
    s->s_ownerfuncs = vec_new();
    s->s_parmin = -1;
    return s;
}

sym_symbol_t *symLookup(const char *name)
{
    if (!sym_table || !name)
        return nullptr;
    return static_cast<sym_symbol_t *>(hash_lookup(sym_table, name));
}

sym_symbol_t *symFindOrCreate(const char *name)
{
    sym_symbol_t *s = symLookup(name);
    if (s) {
        // A tag record that carries s_tagdef only leads to another record, and the caller gets
        // that one instead.
        if (s->s_class == SDECL && s->s_tagdef)
            return s->s_tagdef;
        return s;
    }
    s = symAlloc();
    const char *n = strcache_dup(name);
    s->s_basename = s->s_lexname = s->s_callname = n;
    s->s_level = static_cast<uint8_t>(lex_state.level);
    // The block stack holds block numbers stored as pointer values, not addresses. A missing or
    // empty stack gives block 0.
    s->s_block = sym_blockstack && vec_size(sym_blockstack)
                     ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_top(sym_blockstack)))
                     : 0;
    // Without a table the new record is still returned, but a second call with the same name would
    // then make another one.
    if (sym_table) {
        hash_insert(sym_table, n, s);
        symNoteEntered(s);
    }
    return s;
}

// Returns the record that now stands for the name, which is the older one when both have the same
// level. Callers must go on with the result and not with the record they passed in.
sym_symbol_t *symEnter(sym_symbol_t *sym)
{
    sym_symbol_t *old = symLookup(sym->s_lexname);
    if (!old) {
        hash_insert(sym_table, sym->s_lexname, sym);
        symNoteEntered(sym);
        return sym;
    }
    if (old->s_level == sym->s_level) {
        sym->s_outer = old->s_outer;
        sym->s_flags2 = old->s_flags2;
        sym_type_t *t = typeUnqual(sym->s_type);
        // A complete array declaration replaces an incomplete one.
        if (t && t->t_item == T_ARRAY && typeSize(old->s_type) < typeSize(sym->s_type))
            old->s_type = sym->s_type;
        // The older record stays in the table, so the merge masks of the new declaration are added
        // to it here.
        old->s_mergemask1 |= sym->s_mergemask1;
        old->s_mergemask2 |= sym->s_mergemask2;
        return old;
    }
    // The hidden record stays reachable through s_outer, the chain symLeaveLevel walks to bring it
    // back.
    sym->s_outer = old;
    hash_replace(sym_table, sym->s_lexname, sym);
    symNoteEntered(sym);
    return sym;
}

void symNoteEntered(const sym_symbol_t *sym)
{
    // Level 0 names outlive every block and need no log entry. The level logged is the lexer's,
    // which can be deeper than the symbol's own when a block enters a name for an outer level.
    if (sym->s_level > 0)
        entered.push_back({lex_state.level, sym->s_lexname});
}

void symLeaveLevel(uint32_t level)
{
    // Logged at the block level of the moment, so the entries of the
    // closed blocks are the tail of the log.
    std::vector<const char *> names;
    // With entries logged at 1, 2 and 3, leaving for level 1 pops those of 3 and 2. The names are
    // gathered first because the loop below may log some of them again.
    while (!entered.empty() && entered.back().first > level) {
        names.push_back(entered.back().second);
        entered.pop_back();
    }
    for (const char *name : names) {
        auto *s = sym_table ? static_cast<sym_symbol_t *>(hash_lookup(sym_table, name)) : nullptr;
        sym_symbol_t *keep = s;
        // Skips the records of closed blocks. For a chain with levels 3, 2 and 0 and a call with
        // level 1, it stops at the level 0 record, which then takes the table entry.
        while (keep && keep->s_level > level)
            keep = keep->s_outer;
        if (keep == s) {
            // Entered from inside a block for an outer level: it leaves
            // with that level's block.
            if (s && s->s_level > 0)
                entered.push_back({level, name});
        } else if (keep) {
            hash_replace(sym_table, name, keep);
        } else {
            // No outer declaration survives, so the name becomes unknown again.
            hash_remove(sym_table, name);
        }
    }
}

sym_symbol_t *symNewFake()
{
    sym_symbol_t *s = symAlloc();
    const char *n = strcache_dup("Fake");
    s->s_basename = s->s_lexname = s->s_callname = n;
    s->s_flags |= S_FAKE;
    s->s_level = static_cast<uint8_t>(lex_state.level);
    return s;
}

// The id is padded to at least eight hex digits, so 0x1F gives sp_0000001F. The record is not
// entered in sym_table.
sym_symbol_t *symNewPtrFunc(uint64_t id)
{
    sym_symbol_t *s = symAlloc();
    const char *n = strcache_printf("sp_%8.8llX", static_cast<unsigned long long>(id));
    s->s_basename = s->s_lexname = s->s_callname = n;
    s->s_level = 0;
    s->s_storage = STOR_STATIC;
    s->s_calls = callsNew(s);
    return s;
}

// Makes the record on first use and returns the same one for the same number afterwards, so
// pointers to it can be compared. It takes whatever sym_codespace is at that first call.
sym_symbol_t *symStringLiteral(uint32_t n)
{
    auto it = string_literals.find(n);
    if (it != string_literals.end())
        return it->second;
    sym_symbol_t *s = symAlloc();
    const char *name = strcache_printf("STR_%u", n);
    s->s_basename = s->s_lexname = s->s_callname = name;
    s->s_flags |= S_FAKE | S_STRING;
    s->s_storage = STOR_STATIC;
    s->s_level = 0;
    s->s_space = sym_codespace;
    s->s_type = type_constchar;
    string_literals[n] = s;
    return s;
}

// Sorts newer points first. The arguments are addresses of elements, and a null element counts as
// serial 0, which puts it last because real serials start at 1.
int pointCompare(const void *a, const void *b)
{
    const sym_point_t *pa = *static_cast<sym_point_t *const *>(a);
    const sym_point_t *pb = *static_cast<sym_point_t *const *>(b);
    uint32_t sa = pa ? pa->p_serial : 0, sb = pb ? pb->p_serial : 0;
    return sa > sb ? -1 : sa < sb ? 1 : 0;
}

// Destination 2 and source 5 give 0x20005. Different arcs can share a hash, since the degrees are
// left out and source serials above 65535 run into the upper half; arcCompare tells them apart.
uint32_t arcHash(const void *arc)
{
    const sym_arc_t *a = static_cast<const sym_arc_t *>(arc);
    return (a->dst->p_serial << 16) | a->src->p_serial;
}

// Orders by source, destination, then the two degrees, and gives 0 only if the four agree. Arcs
// between the same points with different degrees therefore stay separate.
int arcCompare(const void *x, const void *y)
{
    const sym_arc_t *a = static_cast<const sym_arc_t *>(x), *b = static_cast<const sym_arc_t *>(y);
    const uint32_t ka[4] = {a->src->p_serial, a->dst->p_serial, a->sdeg, a->ddeg};
    const uint32_t kb[4] = {b->src->p_serial, b->dst->p_serial, b->sdeg, b->ddeg};
    for (int i = 0; i < 4; i++)
        if (ka[i] != kb[i])
            return ka[i] < kb[i] ? -1 : 1;
    return 0;
}

sym_point_t *pointNewAnon()
{
    sym_point_t *p = static_cast<sym_point_t *>(alloc_zeroed(sizeof *p));
    p->p_aliases = ptrset_new(pointCompare);
    p->p_targets = ptrset_new(pointCompare);
    p->p_list = vec_new();
    p->p_flags = ptrflags_new();
    p->p_kinds = ptrflags_new();
    // Raised before use, so 0 stays free for the null element in pointCompare.
    p->p_serial = ++point_serial;
    return p;
}

// Releases the containers held by the record and then the record itself. No table or s_outer chain
// is searched for it, so the caller must have unlinked it before.
void symFree(sym_symbol_t *sym)
{
    if (!sym)
        return;
    if (sym->s_regs)
        bitset_free(sym->s_regs);
    if (sym->s_usedby)
        vec_free(sym->s_usedby);
    if (sym->s_usedbyset)
        hash_free(sym->s_usedbyset);
    if (sym->s_ownerfuncs)
        vec_free(sym->s_ownerfuncs);
    if (sym->s_autolist)
        vec_free(sym->s_autolist);
    if (sym->s_paramlist)
        vec_free(sym->s_paramlist);
    free(sym);
}

const char *symName(const sym_symbol_t *sym)
{
    DB_ASSERT(sym != NULL);
    return sym ? sym->s_basename : nullptr;
}

// Only functions answer with s_callname, and only if it is set; other symbols give s_basename.
const char *symCallName(const sym_symbol_t *sym)
{
    if (!sym)
        return nullptr;
    if (sym->s_callname && isFunction(sym))
        return sym->s_callname;
    return sym->s_basename;
}

const char *symSourceName(const sym_symbol_t *sym)
{
    DB_ASSERT(sym != NULL);
    if (!sym)
        return "";
    DB_ASSERT(sym->s_lexname != NULL || sym->s_realname != NULL);
    // The assembler name of a static local may hold its function's name, so the name from the
    // source is preferred for messages.
    if (symIsStaticLocal(sym) && sym->s_realname)
        return sym->s_realname;
    const char *lex = sym->s_lexname;
    // Drops the one underscore put before source names, so _main is shown as main. Fake symbols
    // keep their name whole.
    if (lex && lex[0] == '_' && !(sym->s_flags & S_FAKE))
        return lex + 1;
    if ((sym->s_class == EDECL || sym->s_class == SDECL || sym->s_ismemb) && sym->s_realname)
        return sym->s_realname;
    return lex ? lex : emptyIfNull(sym->s_realname);
}

// Locals of a function that is not reentrant are static data, named after
// the function; a name taken already gets the serial number.
void symLocalName(sym_symbol_t *sym)
{
    sym_symbol_t *fn = symOwnerFunc(sym);
    if (!fn)
        fn = lex_state.curfunc;
    // Locals of a reentrant function keep their names, as they are not static data.
    if (!fn || (fn->s_flags2 & S2_REENTRANT))
        return;
    const char *fname = emptyIfNull(fn->s_basename);
    // The underscore goes only if a letter follows, so _main becomes main but __f stays as it is.
    // A local _count in _main is then named main@count, or main@count_57 if that is taken and its
    // serial is 57.
    if (fname[0] == '_' && isalpha(static_cast<unsigned char>(fname[1])))
        fname++;
    const char *vname = sym->s_realname ? sym->s_realname : emptyIfNull(sym->s_lexname);
    if (*vname)
        vname++;
    const char *name = strcache_printf("%s@%s", fname, vname);
    if (hash_haskey(sym_asmnames, name))
        name = strcache_printf("%s@%s_%u", fname, vname, sym->s_serial);
    if (!hash_haskey(sym_asmnames, name))
        hash_insert(sym_asmnames, name, sym);
    sym->s_basename = name;
    sym->s_callname = name;
}

// Makes a name unique by adding the serial and, if it can appear in a label, the file name. Base
// _count with serial 12 gives _count@main$F12 in main.c, but _count$F12 in my-file.c because of
// the hyphen.
void symClashName(sym_symbol_t *sym)
{
    const char *base = sym->s_realname ? sym->s_realname : emptyIfNull(sym->s_callname);
    const char *f = strcache_basename(emptyIfNull(sym->s_filename));
    bool plain = true;
    for (const char *c = f; *c && *c != '.'; c++)
        if (!isalnum(static_cast<unsigned char>(*c)) && *c != '_')
            plain = false;
    const char *name;
    if (!plain) {
        name = strcache_printf("%s$F%u", base, sym->s_serial);
    } else {
        const char *dot = strrchr(f, '.');
        int len = dot ? static_cast<int>(dot - f) : static_cast<int>(strlen(f));
        name = strcache_printf("%s@%*.*s$F%u", base, len, len, f, sym->s_serial);
    }
    if (db_get_flags() & QVDEBUG_TRACE)
        TRACEF("symClashName: file %s, base %s, name %s", f, base, name);
    sym->s_basename = name;
    sym->s_callname = name;
}

// Fits records whose first field is the name pointer, since it reads that field without knowing
// the record type. A null record, argument or name counts as no match.
int nameEquals(const void *record, const void *name)
{
    const char *const *first = static_cast<const char *const *>(record);
    return record && name && *first && strcmp(*first, static_cast<const char *>(name)) == 0;
}

// The search starts at the owner, so a function is not reported as its own owner.
sym_symbol_t *symOwnerFunc(sym_symbol_t *sym)
{
    for (sym_symbol_t *o = sym ? sym->s_owner : nullptr; o; o = o->s_owner)
        if (isFunction(o))
            return o;
    return nullptr;
}

// Stops just below a function: for a member of a structure variable local to a function, the
// result is the variable. A symbol without owner is returned itself.
sym_symbol_t *symTopOwner(sym_symbol_t *sym)
{
    while (sym && sym->s_owner && !isFunction(sym->s_owner))
        sym = sym->s_owner;
    return sym;
}

// S2_INREG and S2_INMEM are switched together here and in symClearRegister, so that one of them is
// set and the other clear.
void symSetRegister(sym_symbol_t *sym, uint32_t r)
{
    sym->s_flags2 &= ~S2_INMEM;
    sym->s_flags2 |= S2_INREG;
    sym->s_reg = r;
}

void symClearRegister(sym_symbol_t *sym)
{
    sym->s_flags2 &= ~S2_INREG;
    sym->s_flags2 |= S2_INMEM;
    sym->s_reg = 0;
}

namespace {

void markMembers(vec_t *list, uint64_t bits, sym_varspace_t *space)
{
    if (!list)
        return;
    for (uint32_t i = 0; i < vec_size(list); i++) {
        sym_symbol_t *m = static_cast<sym_symbol_t *>(vec_elementAt(list, i));
        m->s_flags2 |= bits;
        m->s_space = space;
    }
}

int markFunction(sym_symbol_t *fn, uint64_t bits)
{
    // Returns 0 for a function that cannot be marked, and 1 if it is marked now or was before.
    if (!fn || !mach_reentrantOK(fn) || (fn->s_flags2 & S2_INLINE) || (fn->s_flags & S_ABSPSEUDO))
        return 0;
    anyReent = true;
    if ((typeQuals(fn->s_type) & Q_MINZOR) || (fn->s_owner && (typeQuals(fn->s_owner->s_type) & Q_MINZOR)))
        anyMinzor = true;
    // Every requested bit must be there already. A function marked only reentrant still goes on
    // when symMarkRecursive asks for both bits.
    if ((fn->s_flags2 & bits) == bits)
        return 1;
    if (bits & S2_RECURSIVE)
        recursionSeen = true;
    fn->s_flags2 |= bits;
    // The function moves to the stack space before its members are marked, because markMembers
    // hands fn->s_space on to the locals and parameters.
    if (fn->s_space && fn->s_space == sym_dataspace && sym_stackspace)
        fn->s_space = sym_stackspace;
    markMembers(fn->s_autolist, bits, fn->s_space);
    markMembers(fn->s_paramlist, bits, fn->s_space);
    return 1;
}

} // namespace

int symMarkReentrant(sym_symbol_t *fn)
{
    return markFunction(fn, S2_REENTRANT);
}

int symMarkRecursive(sym_symbol_t *fn)
{
    return markFunction(fn, S2_RECURSIVE | S2_REENTRANT);
}

sym_symbol_t *symLevelCopy(sym_symbol_t *fn, uint32_t level)
{
    // Until the point graph is completed, the function stands for itself. The same holds for a
    // level without a copy, so a non-null function never gives null.
    if (!fn || !pointGraphCompleted || !fn->s_levelcopies)
        return fn;
    uint32_t i = levelSlot(level);
    sym_symbol_t *copy =
        i < vec_size(fn->s_levelcopies) ? static_cast<sym_symbol_t *>(vec_elementAt(fn->s_levelcopies, i)) : nullptr;
    return copy ? copy : fn;
}

bool symNeedsLevelCopy(sym_symbol_t *fn, uint32_t mask)
{
    if (!fn || !fn->s_func)
        return false;
    if (fn->s_flags2 & (S2_REENTRANT | S2_INLINE))
        return false;
    if (fn->s_flags & S_DECLONLY)
        return false;
    // If no level outside the mask reaches the function, it can serve that level itself. With
    // s_levels 3 and mask 2 the other level shares it and a copy is needed; with s_levels 2 none
    // is.
    if (!(fn->s_levels & ~mask))
        return false;
    // Assembler code that refers to the function by name would not know the name of a copy.
    if (asmRefNames && fn->s_basename && hash_haskey(asmRefNames, fn->s_basename))
        return false;
    return (mask & ~static_cast<uint32_t>(fn->s_levelsdone)) != 0;
}

const char *symLevelName(sym_symbol_t *fn)
{
    uint32_t m = fn ? fn->s_levels : 0;
    // Only a single level above the lowest gets a prefix: masks 0, 1 and 6 give the empty string,
    // while mask 4 gives i2.
    if (!m || (m & (m - 1)) || m == 1)
        return "";
    uint32_t n = levelSlot(m);
    if (!level_names)
        level_names = vec_new();
    // Fills the gap with nulls so that slot n exists before it is read and set.
    while (vec_size(level_names) <= n)
        vec_add(level_names, nullptr);
    const char *name = static_cast<const char *>(vec_elementAt(level_names, n));
    if (!name) {
        name = strcache_printf("i%u", n);
        vec_setAt(level_names, const_cast<char *>(name), n);
    }
    return name;
}

uint32_t symLibnumFor(sym_symbol_t *fn, uint32_t mask)
{
    if (mask == 1 || (funcHasLibnum(fn, mask) & 0xff) == mask)
        return 1;
    return mask;
}

bool symIsStaticLocal(const sym_symbol_t *sym)
{
    return sym && sym->s_storage == STOR_STATIC && sym->s_level >= 2;
}

bool symIsVolatile(const sym_symbol_t *sym)
{
    if (!sym)
        return false;
    if (sym->s_uses)
        return true;
    // A fixed address, a predefined symbol or the qualifier makes the symbol volatile, unless its
    // space is marked VS_SFR. With no space to ask, the answer is yes.
    if ((sym->s_flags & (ABSADDR | S_PREDEF)) || (typeQuals(sym->s_type) & Q_VOLATILE)) {
        if (!sym->s_space)
            return true;
        return !(sym->s_space->v_flags & VS_SFR);
    }
    return false;
}

bool symIsMinzor(const sym_symbol_t *sym)
{
    return sym && (typeQuals(sym->s_type) & Q_MINZOR);
}

bool symCanProfile(sym_symbol_t *fn, bool report)
{
    // The flag is decided afresh on each call, so this query changes the function record.
    fn->s_flags &= ~S_PROFILE;
    if (!(runtimeFlags & RUNTIME_FLP))
        return false;
    // The signed 64-bit difference keeps a depth beyond the hardware stack negative instead of
    // wrapping. One level must stay free: with 16 levels a depth of 15 passes and 16 does not.
    if (fn->s_depth != 0xffffffffu && static_cast<int64_t>(int_hwStackDepth()) - fn->s_depth >= 1) {
        fn->s_flags |= S_PROFILE;
        return true;
    }
    if (report)
        alert_once(1461, symSourceName(fn));
    return false;
}

uint32_t symLabelFor(uint64_t key, uint64_t value)
{
    if (!label_map)
        label_map = matrix_new(2);
    if (key == 0) {
        // A fresh label: its row entry would be new and never asked for
        // again, so only the two counter values are taken.
        DB_ASSERT(value == 0);
        ++label_counter;
        // A counter at 4 returns 6 and leaves 5 unused.
        return ++label_counter;
    }
    void *found = matrix_get(label_map, key, value);
    if (found)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(found));
    uint32_t label = ++label_counter;
    matrix_set(label_map, reinterpret_cast<void *>(static_cast<uintptr_t>(label)), key, value);
    return label;
}

uint32_t symNewLabel()
{
    // Counts only labels requested through this function, so it differs from label_counter.
    newLabels++;
    return symLabelFor(0, 0);
}

uint32_t symNewLabelCount()
{
    return newLabels;
}

// Leaves the position alone for symbols without a file name, where symSetMsgPosAlways would set it
// regardless. Both move the lexer's own position and do not restore it.
void symSetMsgPos(const sym_symbol_t *sym)
{
    if (sym && sym->s_filename)
        symSetMsgPosAlways(sym);
}

void symSetMsgPosAlways(const sym_symbol_t *sym)
{
    if (!sym)
        return;
    lexSetFile(sym->s_filename);
    lex_state.curline = sym->s_line;
}

namespace {

// The symbol's position for one message only: the reader's own file and
// its per-file settings stay as they are.
int alertAt(bool once, unsigned n, const sym_symbol_t *sym, va_list args)
{
    DB_ASSERT(n != 0);
    DB_ASSERT(sym != NULL);
    if (!sym)
        return once ? valert_once(n, args) : valert(n, args);
    uint32_t line = sym->s_line;
    // The push must come before the new location is set, and the pop after the alert, so that
    // later messages get the reader's position again.
    push_alert_location();
    set_alert_location(sym->s_filename, &line, nullptr, nullptr);
    int r = once ? valert_once(n, args) : valert(n, args);
    pop_alert_location();
    return r;
}

} // namespace

int symAlert(unsigned n, const sym_symbol_t *sym, ...)
{
    va_list args;
    va_start(args, sym);
    int r = alertAt(false, n, sym, args);
    va_end(args);
    return r;
}

int symAlertOnce(unsigned n, const sym_symbol_t *sym, ...)
{
    va_list args;
    va_start(args, sym);
    int r = alertAt(true, n, sym, args);
    va_end(args);
    return r;
}

// Puts the shared state back to its starting values and frees nothing that the pointers lead to.
// Serials and labels start again at 1, so records from before must not be mixed with new ones.
void sym_symbols_reset()
{
    entered.clear();
    sym_table = nullptr;
    sym_asmnames = nullptr;
    sym_blockstack = nullptr;
    switch_strategies = nullptr;
    sym_arcs = nullptr;
    sym_membgroups = nullptr;
    sym_addrpoints = nullptr;
    sym_ptrstructs = nullptr;
    sym_allpoints = nullptr;
    sym_packmask = 0;
    sym_serial = 0;
    varspace_all = varspace_sections = varspace_auto = varspace_bits = nullptr;
    sym_codespace = sym_dataspace = sym_stackspace = nullptr;
    point_serial = 0;
    pointGraphCompleted = false;
    string_literals.clear();
    label_map = nullptr;
    label_counter = 0;
    newLabels = 0;
    level_names = nullptr;
}
