// Symbol records of a p1 file: variables ("[v"), structures and unions
// ("[s", "[u"), enumerations ("[c") and tag names ("[n").
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "lex_pragma.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "sym_internal.h"
#include "trees_walk.h"

namespace {

const char *orEmpty(const char *s)
{
    return s ? s : "";
}

hash_t *absObjects;     // name to absolute object
hash_t *structIdentity; // structure definitions met, for s_tagdef

// Made on first use, so callers never test for null. Keys are plain lexnames, plus the
// "function@name" names that enterStatic gives to static locals.
hash_t *asmNames()
{
    if (!sym_asmnames)
        sym_asmnames = hash_new(1277, hash_strhash, hash_strcmp);
    return sym_asmnames;
}

// Takes off at most two qualifier layers; a third would stay and make the callers' tests on t_item
// fail. Null comes back as null.
sym_type_t *unqual2(sym_type_t *t)
{
    for (int i = 0; i < 2 && t && t->t_item == T_QUAL; i++)
        t = t->t_sub;
    return t;
}

bool isFtnType(sym_type_t *t)
{
    t = typeUnqual(t);
    return t && t->t_item == T_FTN;
}

// The pointer-to-function test of variables and members: below qualifier,
// function and array layers, a pointer whose target is a function.
bool isFtnPtrType(sym_type_t *t)
{
    while (t && (t->t_item == T_QUAL || t->t_item == T_FTN || t->t_item == T_ARRAY))
        t = t->t_sub;
    if (!t || t->t_item != T_PTR)
        return false;
    sym_type_t *sub = unqual2(t->t_sub);
    return sub && sub->t_item == T_FTN;
}

// The element count of a record: 0 after a message, so that a bad count
// never reaches the type as a huge array.
struct count_t {
    // 0 marks a record that only declares, or a count that got a message; anything else makes the
    // record a definition, which symParseVar and mergeDecl test through this value.
    uint64_t value;
    bool array;
};

// Reads one expression and reduces it; only a CONST gives a count, anything else gets a message
// and {0, false}. The tree belongs to this function and is freed before the return, whichever way
// the checks went.
count_t readCount(lex_input_t *in)
{
    count_t c{0, false};
    trees_node_t *n = getexpr(in);
    if (n)
        n = cg_interim.reduceExpr(n);
    if (!n || n->t_op != CONST) {
        alert(721);
    } else {
        const bool sizeType = n->t_type == type_x || n->t_type == type_ux;
        const uint32_t size = n->t_type ? typeSize(n->t_type) : 8;
        int64_t v = n->t_val;
        // A value of a narrower signed or size type is negative by its own
        // sign bit (no array of the size type's upper half fits anywhere).
        const bool signedType = n->t_type && typeArithClass(n->t_type) == ARITH_SIGNED;
        // A two-byte count of 0xffff has bit 15 set, so it becomes -1 and is refused below instead
        // of making 65535 elements. Eight-byte values already carry their sign in v, and size 0
        // has to be kept out because the shift would be out of range.
        if ((signedType || sizeType) && size > 0 && size < 8 &&
            ((static_cast<uint64_t>(v) >> (size * 8 - 1)) & 1))
            v = -1;
        if (v < 0) {
            alert(740);
        } else {
            c.value = static_cast<uint64_t>(v);
            // A plain count of 1 is a single object and no array, while 2 or more is an array. A
            // count written in the size type is an array at any value, so a size-typed 1 gives an
            // array of one element.
            c.array = sizeType || c.value >= 2;
        }
    }
    if (n)
        nodeFreeTree(n);
    return c;
}

sym_type_t *arrayOf(sym_type_t *elem, uint64_t n)
{
    sym_type_t *a = typeDerive(elem, T_ARRAY);
    // typeDerive can hand back a qualifier on top of the array. The dimension belongs on the array
    // node below it, but the caller gets the outer type so that the qualifier is kept.
    sym_type_t *arr = a->t_item == T_QUAL ? a->t_sub : a;
    // t_dim has 32 bits; a larger count is held at 0xffffffff, since plain truncation would turn
    // 0x100000001 into 1.
    arr->t_dim = n > 0xffffffffull ? 0xffffffffu : static_cast<uint32_t>(n);
    return a;
}

// "~" then groups "T<number>": each group's specifier record.
void readSpecifiers(sym_symbol_t *s, const char *tok)
{
    const char *p = tok + 1;
    // "T0" stands for no specifiers, so it is not looked up in specdefs and gives no message.
    if (strcmp(p, "T0") == 0)
        return;
    std::vector<std::string> groups;
    std::string cur;
    for (const char *q = p; *q; q++) {
        // A 'T' opens a new group only straight after a digit: "T12T7" becomes "T12" and "T7",
        // while a 'T' after any other character stays in its group.
        if (*q == 'T' && q > p && isdigit(static_cast<unsigned char>(q[-1]))) {
            groups.push_back(cur);
            cur.clear();
        }
        cur += *q;
    }
    groups.push_back(cur);
    std::vector<sym_spec_t *> found;
    for (const std::string &g : groups) {
        auto *spec = lex_state.specdefs ? static_cast<sym_spec_t *>(hash_lookup(lex_state.specdefs, g.c_str())) : nullptr;
        if (!spec) {
            // One unknown group drops the whole list. That is why the records are collected first
            // and attached only after the loop: the symbol gets either all its specifiers or none.
            alert_once(714);
            return;
        }
        found.push_back(spec);
    }
    for (sym_spec_t *spec : found)
        symAddSpecifier(s, spec);
}

// The level decides, not curfunc alone: symParseVar leaves curfunc set after a definition, and a
// record at level 0 must not be credited to that function.
sym_symbol_t *ownerFunc()
{
    return lex_state.level ? lex_state.curfunc : nullptr;
}

// Takes the vector by reference so that one made here is stored back in the owner's field. The
// search is linear and compares pointers, so two symbols of the same name both go in.
void addOnce(vec_t *&v, sym_symbol_t *s)
{
    if (!v)
        v = vec_new();
    for (uint32_t i = 0; i < vec_size(v); i++)
        if (vec_elementAt(v, i) == s)
            return;
    vec_add(v, s);
}

// The storage letter and what a function's token adds.
void readStorage(sym_symbol_t *s, const char *tok, uint64_t count, const char **rest)
{
    const char c = static_cast<char>(toupper(static_cast<unsigned char>(tok[0])));
    const char *p = tok + 1;
    sym_symbol_t *fn = ownerFunc();
    // Automatics and parameters take over the flag of their function at the time they are read.
    // When the function's flag is withdrawn later, mergeDecl has to clear it on each of them too.
    auto reentrant = [&] {
        if (fn && (fn->s_flags2 & S2_REENTRANT))
            s->s_flags2 |= S2_REENTRANT;
    };
    switch (c) {
    case 'A':
        s->s_storage = STOR_AUTO;
        s->s_owner = fn;
        reentrant();
        break;
    case 'E':
        s->s_storage = GLOBVAR;
        // An external declared inside a block still belongs to file level, so the level set from
        // lex_state is overridden.
        s->s_level = 0;
        break;
    case 'P':
    case 'R':
        s->s_storage = STOR_PARAM;
        s->s_owner = fn;
        s->s_flags |= S_PARAM | (c == 'R' ? S_REGDECL : 0);
        reentrant();
        // The digits after the letter are the parameter number: "P12" gives 12, and a letter
        // without digits gives 0. p stops behind them, where an address may follow.
        s->s_parnum = 0;
        while (isdigit(static_cast<unsigned char>(*p)))
            s->s_parnum = s->s_parnum * 10 + static_cast<uint32_t>(*p++ - '0');
        break;
    case 'S':
        s->s_storage = STOR_STATIC;
        s->s_owner = fn;
        break;
    case 'T':
        s->s_class = TYPEDEF;
        break;
    default:
        alert(267);
        break;
    }
    (void)count;
    *rest = p;
}

void removeQuery(sym_symbol_t *s)
{
    if (lex_state.queryFuncs && s->s_callname)
        hash_remove(lex_state.queryFuncs, s->s_callname);
}

// The function part of the storage token.
const char *readFunctionSuffix(sym_symbol_t *s, const char *p, uint64_t count)
{
    sym_type_t *ft = typeUnqual(s->s_type);
    // A '?' ends the suffix, with no argument byte or 'v' after it. On a bare declaration it sets
    // TF_QUERY and notes the function in queryFuncs under its call name, the first symbol staying
    // there; with a count the function is defined and its entry goes.
    if (*p == '?') {
        p++;
        if (count == 0) {
            ft->t_flags |= TF_QUERY;
            if (!lex_state.queryFuncs)
                lex_state.queryFuncs = hash_new(67, hash_strhash, hash_strcmp);
            if (!hash_haskey(lex_state.queryFuncs, s->s_callname))
                hash_insert(lex_state.queryFuncs, s->s_callname, s);
        } else {
            removeQuery(s);
        }
        return p;
    }
    removeQuery(s);
    if (*p == 'f') {
        ft->t_flags |= TF_FLAGF;
        p++;
    }
    uint32_t argbyte = 0;
    while (isdigit(static_cast<unsigned char>(*p)))
        argbyte = argbyte * 10 + static_cast<uint32_t>(*p++ - '0');
    // Only the low eight bits of t_dim are replaced and the upper ones are kept. A number over 255
    // loses its high part: 300 is stored as 44.
    ft->t_dim = (ft->t_dim & ~0xffu) | (argbyte & 0xff);
    if (*p == 'v') {
        ft->t_flags |= TF_VARARGS;
        s->s_flags2 |= S2_VARIADIC;
        p++;
    }
    if (count)
        removeQuery(s);
    return p;
}

// Two forms follow the '@'. "@4096" makes the symbol absolute at 4096. "@foo+12" passes over the
// name and the one character behind it and stores 12 in s_addr without setting ABSADDR. The
// returned pointer stands where readParamTypes goes on.
const char *readAddress(sym_symbol_t *s, const char *p)
{
    if (*p != '@')
        return p;
    p++;
    if (isdigit(static_cast<unsigned char>(*p))) {
        uint64_t a = 0;
        while (isdigit(static_cast<unsigned char>(*p)))
            a = a * 10 + static_cast<uint64_t>(*p++ - '0');
        s->s_flags |= ABSADDR;
        s->s_addr = a;
        return p;
    }
    if (isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
        while (isalnum(static_cast<unsigned char>(*p)) || *p == '_')
            p++;
        if (*p)
            p++;
        uint64_t a = 0;
        while (isdigit(static_cast<unsigned char>(*p)))
            a = a * 10 + static_cast<uint64_t>(*p++ - '0');
        s->s_addr = a;
    }
    return p;
}

// Each backquote starts a type, so "`i`l" appends two entries to the function type's t_list in
// parameter order. Empty pieces are skipped, and on a type that is no function the whole text is
// ignored.
void readParamTypes(sym_symbol_t *s, const char *p)
{
    if (*p != '`')
        return;
    sym_type_t *ft = typeUnqual(s->s_type);
    const bool ftn = ft && ft->t_item == T_FTN;
    std::string all(p + 1);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('`', start);
        std::string one = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (ftn && !one.empty()) {
            if (!ft->t_list)
                ft->t_list = vec_new();
            vec_add(ft->t_list, typeParse(one.c_str()));
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

uint64_t qualsOf(sym_type_t *t)
{
    return t && t->t_item == T_QUAL ? t->t_quals : 0;
}

bool isIncompleteStruct(sym_type_t *t)
{
    t = unqual2(t);
    return t && t->t_item == T_STRUCT && t->t_size == 0;
}

bool isTaglessStruct(sym_type_t *t)
{
    t = unqual2(t);
    return t && t->t_item == T_STRUCT && !t->t_tag;
}

// An earlier declaration p stands for the new record n.
void mergeDecl(sym_symbol_t *p, sym_symbol_t *n, uint64_t count)
{
    // The first address stays: a later record can give one to a symbol that has none but cannot
    // move it. absObjects likewise keeps the first symbol under a name.
    if ((n->s_flags & ABSADDR) && !(p->s_flags & ABSADDR)) {
        p->s_flags |= ABSADDR;
        p->s_addr = n->s_addr;
        p->s_flags2 |= S2_VOLACCESS;
        if (!absObjects)
            absObjects = hash_new(1277, hash_strhash, hash_strcmp);
        if (!hash_haskey(absObjects, p->s_basename))
            hash_insert(absObjects, p->s_basename, p);
    }
    // Only a library definition marks the merged symbol; a mere declaration read from a library
    // leaves a program's own symbol unmarked.
    if ((n->s_flags & S_LIBSYM) && !(n->s_flags & S_DECLONLY))
        p->s_flags |= S_LIBSYM;
    if (!p->s_section)
        p->s_section = n->s_section;
    else if (n->s_section && n->s_section != p->s_section)
        alert_print_raw("mismatch in section specification for %s\n", p->s_basename);
    // Const and volatile are evened out before the strict comparison below. If p is a const int
    // and the new record declares a plain int, the new type gets the const. If p was only a
    // declaration and the definition has either qualifier, p takes the definition's whole type.
    const uint64_t cv = Q_CONST | Q_VOLATILE;
    if (n->s_flags & S_DECLONLY) {
        if (uint64_t q = qualsOf(p->s_type) & cv & ~qualsOf(n->s_type))
            n->s_type = typeAddQuals(n->s_type, q);
    } else if (p->s_flags & S_DECLONLY) {
        if (qualsOf(n->s_type) & cv)
            p->s_type = n->s_type;
    }
    // Copied in both directions, so a difference in this qualifier alone ends up on both sides and
    // causes no mismatch message. This too has to come before the comparison.
    if ((qualsOf(n->s_type) & Q_MINZOR) && !(qualsOf(p->s_type) & Q_MINZOR))
        p->s_type = typeAddQuals(p->s_type, Q_MINZOR);
    if ((qualsOf(p->s_type) & Q_MINZOR) && !(qualsOf(n->s_type) & Q_MINZOR))
        n->s_type = typeAddQuals(n->s_type, Q_MINZOR);
    // A routine of the compiled stack (a run-time routine's module) that a
    // program declared first without the qualifier: the qualifier holds,
    // and what the stack model alone made reentrant goes back.
    if ((qualsOf(n->s_type) & Q_NONREENTRANT) && !(qualsOf(p->s_type) & Q_NONREENTRANT)) {
        p->s_type = typeAddQuals(p->s_type, Q_NONREENTRANT);
        if (p->s_flags & S_DECLONLY) {
            p->s_flags2 &= ~S2_REENTRANT;
            for (vec_t *l : {p->s_paramlist, p->s_autolist})
                for (uint32_t i = 0; l && i < vec_size(l); i++)
                    static_cast<sym_symbol_t *>(vec_elementAt(l, i))->s_flags2 &= ~S2_REENTRANT;
        }
    }
    if ((qualsOf(p->s_type) & Q_NONREENTRANT) && !(qualsOf(n->s_type) & Q_NONREENTRANT))
        n->s_type = typeAddQuals(n->s_type, Q_NONREENTRANT);
    // Two structures that both have no size yet, or both have no tag, skip the comparison
    // altogether, including the test of S_REGDECL.
    const bool bothOdd = (isIncompleteStruct(p->s_type) && isIncompleteStruct(n->s_type)) ||
                         (isTaglessStruct(p->s_type) && isTaglessStruct(n->s_type));
    if (!bothOdd && (!typeCompatibleStrict(p->s_type, n->s_type) ||
                     (p->s_flags & S_REGDECL) != (n->s_flags & S_REGDECL)))
        alert(1098, p->s_lexname, orEmpty(p->s_filename), static_cast<int>(p->s_line));
    // A definition takes over the position, so later messages point to it rather than to the
    // declaration. The parameter list starts empty because enterNew appends the definition's own
    // parameter records, which would otherwise follow those made for the declaration.
    if (count) {
        p->s_flags &= ~S_DECLONLY;
        p->s_filename = lex_state.curfile;
        p->s_line = lex_state.curline;
        if (sym_type_t *ft = typeUnqual(p->s_type); ft && ft->t_item == T_FTN) {
            p->s_paramlist = vec_new();
            ft->t_flags &= ~TF_QUERY;
        }
    }
}

// A static's assembler name; a static local is named after its function.
void enterStatic(sym_symbol_t *s)
{
    sym_symbol_t *fn = lex_state.curfunc;
    if (lex_state.readinglib)
        s->s_flags |= S_LIBSYM;
    if (!isFtnType(s->s_type))
        allocListAdd(s);
    // The name is already taken, so this static is the one to be renamed. It returns before the
    // "function@name" form is tried and is not added to the function's s_statics.
    if (hash_haskey(asmNames(), s->s_lexname)) {
        symClashName(s);
        s->s_callname = s->s_basename;
        return;
    }
    hash_insert(asmNames(), s->s_lexname, s);
    const char *cname = s->s_realname ? s->s_realname : orEmpty(s->s_lexname);
    if (!fn || s->s_level < 2)
        return;
    // For a static function inside a function this name stays, for example "_outer" and "_inner"
    // give "_outer_inner". For data it is overwritten at the end.
    if (s->s_basename[0] == 'F')
        s->s_basename = strcache_printf("%s%s%s", orEmpty(fn->s_basename), cname[0] == '_' ? "" : "_", cname);
    if (isFtnType(s->s_type))
        return;
    const char *fname = orEmpty(fn->s_basename);
    // One leading underscore of the function goes, the variable's stays: "_main" and "_count" give
    // "main@_count".
    if (fname[0] == '_' && isalpha(static_cast<unsigned char>(fname[1])))
        fname++;
    const char *n = strcache_printf("%s@%s", fname, cname);
    // Two blocks of one function can each have a static of the same name; the second gets its
    // serial number as well, as in "main@_count_57".
    if (hash_haskey(asmNames(), n))
        n = strcache_printf("%s@%s_%u", fname, cname, s->s_serial);
    if (!hash_haskey(asmNames(), n))
        hash_insert(asmNames(), n, s);
    s->s_basename = s->s_callname = n;
    addOnce(fn->s_statics, s);
}

// The new symbol is entered itself.
void enterNew(lex_input_t *in, sym_symbol_t *s, uint64_t count)
{
    sym_symbol_t *fn = lex_state.curfunc;
    sym_type_t *st = unqual2(s->s_type);
    if (s->s_class != VAR)
        return;
    if (st && st->t_item == T_STRUCT && st->t_list && vec_size(st->t_list))
        symStructMemb(s, typeMembAt(st, 0), 0, nullptr);
    if (isFtnType(s->s_type)) {
        // Both lists exist from here on, even for a function without parameters. Reentrancy is set
        // from the type now because the parameter and automatic records that follow copy it from
        // the function.
        s->s_paramlist = vec_new();
        s->s_autolist = vec_new();
        if (typeQuals(s->s_type) & Q_REENTRANT)
            s->s_flags2 |= S2_REENTRANT;
        // The variable argument list's built-ins, which the call lowering
        // expands in place: no code of their own is ever called.
        if (s->s_lexname && (strcmp(s->s_lexname, "___va_start") == 0 || strcmp(s->s_lexname, "___va_arg") == 0))
            s->s_flags2 |= S2_BUILTIN;
        // A function known here only by its declaration still has
        // parameters for its callers to pass.
        if (count == 0)
            symAbsParams(s);
        return;
    }
    switch (s->s_storage) {
    case STOR_PARAM:
        if (fn) {
            s->s_owner = fn;
            if (!fn->s_paramlist)
                fn->s_paramlist = vec_new();
            vec_add(fn->s_paramlist, s);
            vec_add(s->s_ownerfuncs, fn);
            symLocalName(s);
            symDeclare(fn);
        }
        break;
    case STOR_AUTO:
        if (fn) {
            addOnce(fn->s_autolist, s);
            if (in->streamflag)
                alert_fatal(9);
            symLocalName(s);
        }
        break;
    case GLOBVAR:
        if (lex_state.readinglib || strncmp(orEmpty(s->s_lexname), "___qv8", 6) == 0)
            s->s_flags |= S_LIBSYM;
        allocListAdd(s);
        // A global keeps its plain name whatever the order. A static that came first gives the
        // name up and is renamed here; a static that comes later is renamed in enterStatic.
        if (auto *old = static_cast<sym_symbol_t *>(hash_lookup(asmNames(), s->s_lexname))) {
            if (old->s_storage == STOR_STATIC && old != s) {
                symClashName(old);
                old->s_callname = old->s_basename;
            }
            hash_replace(asmNames(), s->s_lexname, s);
        } else {
            hash_insert(asmNames(), s->s_lexname, s);
        }
        break;
    case STOR_STATIC:
        enterStatic(s);
        break;
    default:
        break;
    }
}

} // namespace

// Reads the fields strictly in record order: name, backquoted type, an optional quote, "~"
// specifiers, "@X" section, count, storage token, an optional real name, "]". An optional field is
// recognised by its first character. The symbol is entered only after the closing bracket, so a
// record broken off earlier leaves nothing in the symbol table.
void symParseVar(lex_input_t *in)
{
    const char *name = lexGetName(in);
    if (name == LEX_EOF) {
        alert(722);
        return;
    }
    sym_symbol_t *s = symAlloc();
    s->s_class = VAR;
    s->s_basename = s->s_lexname = s->s_realname = s->s_callname = strcache_dup(name);
    // Stays null unless a static's record ends with a real name; enterStatic falls back on the
    // lexname then.
    s->s_realname = nullptr;
    s->s_level = static_cast<uint8_t>(lex_state.level);
    if (lex_state.readinglib)
        s->s_flags |= S_LIBSYM;

    const char *tok = lexGetToken(in);
    if (tok == LEX_EOF || tok[0] != '`') {
        alert(722);
        return;
    }
    s->s_type = typeParse(tok + 1);
    tok = lexGetToken(in);
    if (tok != LEX_EOF && strcmp(tok, "'") == 0)
        tok = lexGetToken(in);
    if (tok != LEX_EOF && tok[0] == '~') {
        readSpecifiers(s, tok);
        tok = lexGetToken(in);
    }
    if (tok != LEX_EOF && tok[0] == '@') {
        if (tok[1] == 'X' && tok[2]) {
            const char *sec = strcache_dup(tok + 2);
            s->s_alias = sec;
            s->s_section = lex_state.sections ? static_cast<lex_section_t *>(hash_lookup(lex_state.sections, sec))
                                              : nullptr;
        } else {
            alert_once(714);
        }
        // The token is used up whether or not it named a section, so it must not be pushed back as
        // the start of the count.
        tok = nullptr;
    }
    if (tok)
        lexPushBack(tok);
    const count_t count = readCount(in);
    if (count.array)
        s->s_type = arrayOf(s->s_type, count.value);
    if (count.value && lexIsVersion32())
        s->s_flags |= S_UNITFLAG;

    tok = lexGetToken(in);
    if (tok == LEX_EOF || !tok[0]) {
        alert(722);
        return;
    }
    // p points into this copy through the suffix, address and parameter type readers, so the
    // string has to outlive all three calls.
    const std::string storage(tok);
    const char *p = nullptr;
    readStorage(s, storage.c_str(), count.value, &p);

    // A global that is only declared and is listed in sfr_tab gets the table's address. This runs
    // before readAddress, so an address written in the record itself replaces the one from the
    // table.
    if (s->s_storage == GLOBVAR && !(s->s_flags & ABSADDR) && count.value == 0 && sfr_tab)
        if (auto *na = static_cast<cg_nameaddr_t *>(hash_lookup(sfr_tab, s->s_basename))) {
            s->s_flags |= ABSADDR;
            s->s_flags2 |= S2_VOLACCESS;
            s->s_addr = na->address;
        }
    s->s_smallsize = static_cast<uint8_t>(smallSize(s));
    if (isFtnType(s->s_type)) {
        s->s_flags2 |= S2_FUNCTION;
        if (!(s->s_flags & ABSADDR) && intfunc_tab)
            if (auto *na = static_cast<cg_nameaddr_t *>(hash_lookup(intfunc_tab, s->s_basename)))
                if (int_isISR(s)) {
                    s->s_flags |= ABSADDR;
                    s->s_addr = na->address;
                }
        s->s_callname = s->s_basename;
        p = readFunctionSuffix(s, p, count.value);
    } else if (isFtnPtrType(s->s_type)) {
        s->s_callname = s->s_basename;
        if (!s->s_paramlist)
            symIndirectParams(s);
    }
    if (typeQuals(s->s_type) & Q_VOLATILE)
        s->s_flags2 |= S2_VOLACCESS;
    p = readAddress(s, p);
    readParamTypes(s, p);
    if (count.value == 0)
        s->s_flags |= S_DECLONLY;
    if (s->s_class == VAR && s->s_storage)
        symAssignSpace(s);

    // Typedefs end here: they get no registers and no label, and mergeDecl is not called for them.
    if (s->s_class == TYPEDEF) {
        lexExpectChar(in, ']');
        if (hash_haskey(asmNames(), s->s_lexname)) {
            symClashName(s);
            s->s_callname = s->s_basename;
        } else {
            hash_insert(asmNames(), s->s_lexname, s);
        }
        symEnter(s);
        return;
    }
    if (regset_t *r = regSetOf(92))
        bitset_assign(&s->s_regs, r);
    if (s->s_storage == GLOBVAR || s->s_storage == STOR_STATIC) {
        // Data that assembler code refers to by name counts as volatile access, since it can be
        // read or changed where the generated code does not show it.
        if (s->s_storage == GLOBVAR && !isFtnType(s->s_type) && asmRefNames &&
            hash_haskey(asmRefNames, s->s_basename))
            s->s_flags2 |= S2_VOLACCESS;
        s->s_offset = symNewLabel();
    }
    tok = lexGetToken(in);
    // Only a static may carry one more token, its real name. For other storage anything but "]" is
    // an error and the record is dropped.
    if (tok != LEX_EOF && strcmp(tok, "]") != 0 && s->s_storage == STOR_STATIC) {
        s->s_realname = strcache_dup(tok);
        tok = lexGetToken(in);
    }
    if (tok == LEX_EOF || strcmp(tok, "]") != 0) {
        alert(722);
        return;
    }
    // A function declared static earlier in the same unit stays static when a later record calls
    // it external. Storage and level have to be corrected before symEnter, so that the record is
    // entered at the level of the first one.
    if (s->s_storage == GLOBVAR && isFtnType(s->s_type))
        if (auto *old = static_cast<sym_symbol_t *>(hash_lookup(asmNames(), s->s_lexname)))
            if (old->s_storage == STOR_STATIC && isFtnType(old->s_type) && old->s_unit == s->s_unit) {
                s->s_storage = STOR_STATIC;
                s->s_level = old->s_level;
            }

    // symEnter gives back s itself when the name is new, or the earlier symbol it stands for. In
    // the second case s is merged and freed, so everything below must use rep.
    sym_symbol_t *rep = symEnter(s);
    if (rep == s) {
        enterNew(in, s, count.value);
    } else {
        mergeDecl(rep, s, count.value);
        symFree(s);
    }
    k18ParseEvent(1, rep);
    if ((rep->s_flags & ABSADDR) && rep->s_section) {
        symAlert(1422, rep);
        rep->s_section = nullptr;
    }
    if (lex_state.qualdump && !featureScan) {
        fprintf(stderr, "QUAL DUMP> %s:", symSourceName(rep));
        fprintf(stderr, "%s:%u: ", lex_state.curfile && *lex_state.curfile ? lex_state.curfile : "<no_file>",
                lex_state.curline);
        symTypeDump(rep);
        fputc('\n', stderr);
    }
    symDeclare(rep);
    // Only a function definition goes on past this block. The block stack holds plain numbers cast
    // to pointers; a level beyond its end gives block 0.
    if (!(isFtnType(rep->s_type) && count.value)) {
        const uint32_t lvl = rep->s_level;
        rep->s_block = sym_blockstack && lvl < vec_size(sym_blockstack)
                           ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_elementAt(sym_blockstack, lvl)))
                           : 0;
        return;
    }
    if (rep->s_func)
        alert(237, rep->s_lexname);
    // From here on parameters, automatics and static locals are attached to this function, so its
    // record has to come before theirs.
    lex_state.curfunc = rep;
    lex_state.funclevel = lex_state.level;
    rep->s_flags &= ~S_DECLONLY;
    rep->s_filename = lex_state.curfile;
    rep->s_line = lex_state.curline;
    rep->s_unit = lex_state.inputnum;
    if (const char *text = lexTextPsect())
        rep->s_textpsect = text;
}

namespace {

// The tag of a structure or enumeration record; a tag of an outer level is
// hidden by a new symbol of this level, the definition still goes to it.
sym_symbol_t *recordTag(const char *name)
{
    sym_symbol_t *tag = symFindOrCreate(name);
    if (tag->s_level != lex_state.level) {
        sym_symbol_t *h = symAlloc();
        h->s_basename = h->s_lexname = h->s_callname = tag->s_lexname;
        h->s_level = static_cast<uint8_t>(lex_state.level);
        h->s_class = tag->s_class;
        h->s_type = tag->s_type;
        h->s_block = sym_blockstack && vec_size(sym_blockstack)
                         ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vec_top(sym_blockstack)))
                         : 0;
        // The hidden symbol is remembered in s_outer, and it must be looked up before hash_replace
        // puts h under the same name.
        h->s_outer = symLookup(tag->s_lexname);
        hash_replace(sym_table, h->s_lexname, h);
        symNoteEntered(h);
    }
    if (!tag->s_filename || !*tag->s_filename) {
        tag->s_filename = lex_state.curfile;
        tag->s_line = lex_state.curline;
    }
    return tag;
}

} // namespace

// Each member is an optional ":width", a type, an optional quote and a count, repeated up to "]".
// Members have only numbers here; symParseNames gives them their names afterwards by position.
void symParseStruct(lex_input_t *in, const char *kind)
{
    const char *name = lexGetName(in);
    if (name == LEX_EOF) {
        alert(714);
        return;
    }
    sym_symbol_t *tag = recordTag(name);
    tag->s_class = SDECL;
    tag->s_basename = tag->s_callname = strcache_printf("S%u", tag->s_serial);
    sym_type_t *st = typeUnqual(tag->s_type);
    // An existing structure type is filled in rather than replaced, so types that already point to
    // it through an earlier mention see the members too.
    if (!st || st == type_void || st->t_item != T_STRUCT) {
        st = typeNew(T_STRUCT);
        tag->s_type = st;
    }
    st->t_tag = tag;
    if (!tag->s_membobjs)
        tag->s_membobjs = vec_new();
    auto *group = static_cast<sym_membgroup_t *>(alloc_zeroed(sizeof(sym_membgroup_t)));
    group->tag = tag;
    group->members = vec_new();
    vec_add(tag->s_membobjs, group);
    if (kind && kind[0] == 'u') {
        st->t_flags |= TF_UNION;
        tag->s_flags |= S_UNIONTAG;
    }
    st->t_name = tag->s_basename;
    if (!st->t_list)
        st->t_list = vec_new();
    bool hasPtr = false, isVolatile = false;
    for (;;) {
        const char *tok = lexGetToken(in);
        if (tok == LEX_EOF) {
            alert(714);
            break;
        }
        if (strcmp(tok, "]") == 0)
            break;
        sym_symbol_t *m = symAlloc();
        m->s_ismemb = 1;
        m->s_owner = tag;
        m->s_struct = st;
        if (tok[0] == ':') {
            m->s_isbitfield = 1;
            m->s_bitwidth = strtoull(tok + 1, nullptr, 10);
            tok = lexGetToken(in);
            if (tok == LEX_EOF) {
                alert(714);
                break;
            }
        }
        m->s_type = typeParse(tok[0] ? tok + 1 : tok);
        if (!m->s_type)
            m->s_type = type_int;
        tok = lexGetToken(in);
        if (tok == LEX_EOF || strcmp(tok, "'") != 0)
            lexPushBack(tok);
        const count_t count = readCount(in);
        if (count.array)
            m->s_type = arrayOf(m->s_type, count.value);
        // The index is taken before the member is added, so the third member of "S5" is number 2
        // and is called "S5$2" until a name record arrives.
        m->s_idx = vec_size(st->t_list);
        m->s_basename = m->s_lexname = m->s_callname = strcache_printf("%s$%u", tag->s_basename, m->s_idx);
        if (isFtnPtrType(m->s_type) && !m->s_paramlist)
            symIndirectParams(m);
        vec_add(st->t_list, m);
        sym_type_t *mt = typeUnqual(m->s_type);
        // A member counts if it is a pointer or if its type carries TF_PTR. The structure gets
        // that flag below, so the property can pass from an inner structure to the one around it.
        if ((mt && mt->t_item == T_PTR) || (m->s_type->t_flags & TF_PTR))
            hasPtr = true;
        if (typeQuals(m->s_type) & Q_VOLATILE)
            isVolatile = true;
    }
    if (hasPtr) {
        tag->s_flags |= S_PTRTAG;
        st->t_flags = (st->t_flags & ~TF_VARARGS) | TF_PTR;
        if (!sym_ptrstructs)
            sym_ptrstructs = vec_new();
        vec_add(sym_ptrstructs, st);
    }
    if (isVolatile && !(typeQuals(tag->s_type) & Q_VOLATILE))
        tag->s_type = typeAddQuals(tag->s_type, Q_VOLATILE);
    // Layout needs the complete member list, so it runs last. It takes tag->s_type and not st,
    // since a volatile member may just have put a qualifier on the tag's type.
    structLayout(tag->s_type);
}

void symParseEnum(lex_input_t *in)
{
    const char *name = lexGetToken(in);
    if (name == LEX_EOF) {
        alert(714);
        return;
    }
    sym_symbol_t *tag = recordTag(name);
    tag->s_class = EDECL;
    sym_type_t *et = typeNew(T_ENUM);
    et->t_list = vec_new();
    et->t_tag = tag;
    et->t_name = tag->s_basename;
    tag->s_type = et;
    // The bounds start crossed so that a first value of 5 sets both to 5. A value above 32767
    // moves only hi: 40000 alone leaves lo at 32767.
    int64_t lo = 32767, hi = -32768;
    for (;;) {
        const char *tok = lexGetToken(in);
        if (tok == LEX_EOF) {
            alert(714);
            return;
        }
        if (strcmp(tok, "..") == 0)
            break;
        lexPushBack(tok);
        trees_node_t *n = getexpr(in);
        if (!n) {
            alert(714);
            return;
        }
        n = cg_interim.reduceExpr(n);
        // Assembler code between the values is no enumerator. It joins the current function's
        // trees if there is a body, or is generated at once, and it is not freed here.
        if (n->t_op == ASMNODE) {
            if (lex_state.curfunc && lex_state.curfunc->s_func)
                funcAddTree(lex_state.curfunc->s_func, n);
            else
                genExpr(n);
            continue;
        }
        if (n->t_op != CONST || n->t_val < -32768 || n->t_val > 65535) {
            alert(714);
            nodeFreeTree(n);
            continue;
        }
        sym_symbol_t *m = symAlloc();
        m->s_ismemb = 1;
        m->s_owner = tag;
        // s_addr holds the 16-bit pattern and s_enumval the signed value: -1 is kept as 0xffff and
        // as -1.
        m->s_addr = static_cast<uint64_t>(n->t_val) & 0xffff;
        m->s_enumval = n->t_val;
        m->s_idx = vec_size(et->t_list);
        vec_add(et->t_list, m);
        if (n->t_val < lo)
            lo = n->t_val;
        if (n->t_val > hi)
            hi = n->t_val;
        nodeFreeTree(n);
    }
    lexExpectChar(in, ']');
    enumRangeType(et, lo, hi);
    const uint32_t size = et->t_size;
    // The alignment is that of the first basic type in the list with the same size as the
    // enumeration; if none matches, that of long stays.
    uint32_t align = typeAlign(type_long);
    for (const char *b : {"c", "s", "i", "d", "l"}) {
        sym_type_t *bt = typeParse(b);
        if (bt && typeSize(bt) == size) {
            align = typeAlign(bt);
            break;
        }
    }
    et->t_align = align;
}

// Second step after symParseStruct or symParseEnum: the tag must already have a member list, and
// the names are dealt out to it in order.
void symParseNames(lex_input_t *in)
{
    const char *tagname = lexGetToken(in);
    if (tagname != LEX_EOF)
        tagname = strcache_dup(tagname);
    const char *name = tagname == LEX_EOF ? LEX_EOF : lexGetToken(in);
    if (name != LEX_EOF)
        name = strcache_dup(name);
    sym_symbol_t *tag = name == LEX_EOF ? nullptr : symLookup(tagname);
    if (tag && tag->s_class == SDECL && tag->s_tagdef)
        tag = tag->s_tagdef;
    if (!tag || (tag->s_class != SDECL && tag->s_class != EDECL) || !typeUnqual(tag->s_type) ||
        !typeUnqual(tag->s_type)->t_list) {
        // No structure to name: the record goes unread.
        alert(714);
        // Reads on to the closing bracket so that the next record starts at its own beginning. The
        // name just read may already be that bracket.
        for (const char *t = name; t != LEX_EOF && strcmp(t, "]") != 0; t = lexGetToken(in)) {
        }
        return;
    }
    tag->s_realname = strcache_dup(name);
    sym_type_t *t = typeUnqual(tag->s_type);
    // The member names below are built from this one, so it is set first: serial 5 and "point"
    // give "S5point", and member x becomes "S5point$x". A name of "." leaves "S5".
    if (tag->s_class == SDECL && strcmp(name, ".") != 0)
        tag->s_basename = tag->s_callname = strcache_printf("S%u%s", tag->s_serial, name);
    uint32_t i = 0;
    for (const char *tok = lexGetName(in); tok != LEX_EOF && strcmp(tok, "]") != 0; tok = lexGetName(in), i++) {
        if (i >= vec_size(t->t_list)) {
            alert_once(714);
            continue;
        }
        auto *m = static_cast<sym_symbol_t *>(vec_elementAt(t->t_list, i));
        if (tag->s_class == EDECL) {
            m->s_enumname = strcache_dup(tok);
            m->s_realname = m->s_enumname;
        } else {
            m->s_realname = strcache_dup(tok);
            m->s_basename = m->s_callname = strcache_printf("%s$%s", tag->s_basename, tok);
        }
    }
    if (tag->s_class == EDECL) {
        sdb_tag(tag);
        return;
    }
    // Without a size there is no layout to compare, so such a tag is kept out of structIdentity.
    if (t->t_size == 0)
        return;
    if (!structIdentity)
        structIdentity = hash_new(100, structHash, structCompare);
    // The first of several structures that compare equal stands for the rest: later ones point to
    // it through s_tagdef, which the lookup at the top follows. A tag that finds itself is left
    // alone, so it never refers to itself.
    auto *first = static_cast<sym_symbol_t *>(hash_lookup(structIdentity, tag));
    if (!first)
        hash_insert(structIdentity, tag, tag);
    else if (first != tag)
        tag->s_tagdef = first;
}

// Both tables are made again at their next use. Symbols of an earlier run must not remain in them,
// or a new structure could be tied to an old definition.
void sym_records_reset()
{
    absObjects = nullptr;
    structIdentity = nullptr;
}
