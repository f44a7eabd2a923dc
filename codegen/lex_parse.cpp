// The record loop of a p1 stream: each record keyword goes to its handler,
// and blocks open and close the levels that symbols and functions live in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mach.h"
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
#include "trees.h"
#include "trees_walk.h"

namespace {

bool is(const char *tok, const char *text)
{
    // LEX_EOF is told apart by its address, so that test comes before the text is compared.
    return tok != LEX_EOF && strcmp(tok, text) == 0;
}

// After a malformed field: the rest of the record goes unread.
void skipRecord(lex_input_t *in, const char *tok)
{
    // The caller passes the token it stopped at. If that is already "]", nothing more is read and
    // the next record stays whole.
    while (tok != LEX_EOF && strcmp(tok, "]") != 0)
        tok = lexGetToken(in);
}

// Takes over the list: the vector holds only pointers, so the nodes are freed before it.
void freeList(vec_t *nodes)
{
    for (uint32_t i = 0; i < vec_size(nodes); i++)
        nodeFree(static_cast<trees_node_t *>(vec_elementAt(nodes, i)));
    vec_free(nodes);
}

// A statement of the body being read: its prefix node list.
void addStatement(vec_t *nodes)
{
    // The list belongs to the callee from here on, so a caller must not use or free it afterwards.
    funcAddExpr(lex_state.curfunc->s_func, nodes);
}

bool inBody()
{
    // A current function is not enough: s_func is first made by recordExpr, so assembly that comes
    // before the first statement still counts as outside the body.
    return lex_state.infunction && lex_state.curfunc && lex_state.curfunc->s_func;
}

// "[;": a comment goes to the pending comment or the output (done by the
// line reader); in-line assembly is a statement, or code at file scope.
void recordAsm(lex_input_t *in, const char *)
{
    trees_node_t *n = nodeReadAsmRecord(in);
    if (!n)
        return;
    if (inBody()) {
        vec_t *nodes = vec_new();
        vec_add(nodes, n);
        addStatement(nodes);
    } else if (!featureScan) {
        // Outside a body the node is generated at once. During a feature scan nothing is
        // generated, so the node is just freed.
        genExpr(n);
    } else {
        nodeFree(n);
    }
}

// "[e": the first statement of a function starts its body.
void recordExpr(lex_input_t *in, const char *)
{
    vec_t *nodes = vec_new();
    lexReadExpr(in, nodes);
    // The whole record is read before any check, so the error return below leaves the input at the
    // next record.
    lexExpectChar(in, ']');
    if (!inBody()) {
        if (!lex_state.curfunc) {
            alert(714);
            freeList(nodes);
            return;
        }
        // An existing function record is kept, so a body is begun once even if infunction was
        // false.
        if (!lex_state.curfunc->s_func)
            lex_state.curfunc->s_func = beginFunction(lex_state.curfunc);
        lex_state.infunction = true;
    }
    addStatement(nodes);
}

sym_type_t *arrayOfLength(sym_type_t *elem, uint32_t n)
{
    sym_type_t *a = typeDerive(elem, T_ARRAY);
    // The derived type may be a T_QUAL wrapper around the array. The length then goes on the array
    // beneath, while the wrapper is what the caller gets.
    sym_type_t *arr = a->t_item == T_QUAL ? a->t_sub : a;
    arr->t_dim = n;
    return a;
}

// A C integer token: decimal, 0x hexadecimal or 0 octal, nothing after it.
bool cInteger(const char *tok, int64_t *value)
{
    // Without this test an empty token would pass as 0, since strtoll would stop at its
    // terminating zero.
    if (!*tok)
        return false;
    // The end pointer shows whether the whole token was used: "017" gives 15, while "12ab" stops
    // at the "a" and is refused.
    char *end;
    *value = strtoll(tok, &end, 0);
    return *end == '\0';
}

// "[a" label bytes... "]".
void recordString(lex_input_t *in, const char *)
{
    trees_node_t *label = getexpr(in);
    DB_ASSERT(label && label->t_op == CONST);
    if (!label || label->t_op != CONST) {
        alert(714);
        if (label)
            nodeFreeTree(label);
        // The label was the first field, so the bytes after it are dropped up to "]" rather than
        // being taken for records.
        skipRecord(in, lexGetToken(in));
        return;
    }
    // The stream's label is shifted by strlabelbase: with a base of 40, label 3 becomes 43.
    // strlabelmax follows the highest number used.
    const uint64_t number = static_cast<uint64_t>(label->t_val) + lex_state.strlabelbase;
    nodeFreeTree(label);
    const uint32_t labelnum = static_cast<uint32_t>(number);
    if (labelnum > lex_state.strlabelmax)
        lex_state.strlabelmax = labelnum;
    std::vector<uint8_t> bytes;
    bytes.reserve(256);
    for (const char *tok = lexGetToken(in);; tok = lexGetToken(in)) {
        // End of input stops the loop, but the bytes gathered so far still become a literal.
        if (tok == LEX_EOF) {
            alert(714);
            break;
        }
        if (strcmp(tok, "]") == 0)
            break;
        int64_t v;
        // A bad token is left out rather than replaced, so the literal is one byte shorter.
        if (!cInteger(tok, &v)) {
            alert(714);
            continue;
        }
        // Only the low eight bits are kept: -1 becomes 255 and 256 becomes 0.
        bytes.push_back(static_cast<uint8_t>(v));
    }
    auto *lit = static_cast<lex_strlit_t *>(alloc_zeroed(sizeof(lex_strlit_t)));
    lit->label = symStringLiteral(labelnum);
    lit->length = static_cast<uint32_t>(bytes.size());
    // One byte more than the length is allocated, which leaves a zero after the data and gives
    // even an empty literal a real buffer. The length does not count it.
    lit->bytes = static_cast<uint8_t *>(alloc_zeroed(bytes.size() + 1));
    if (!bytes.empty())
        memcpy(lit->bytes, bytes.data(), bytes.size());
    lit->labelnum = labelnum;
    if (!lex_state.strlits)
        lex_state.strlits = vec_new();
    // Taken before the add, so the serial is the literal's own index in strlits, from 0.
    lit->serial = vec_size(lex_state.strlits);
    vec_add(lex_state.strlits, lit);
    // A label given twice keeps one array layer.
    sym_type_t *elem = lit->label->s_type;
    if (sym_type_t *u = typeUnqual(elem); u && u->t_item == T_ARRAY)
        elem = u->t_sub;
    // With the old layer removed, a label typed as 4 elements and given again with 6 becomes an
    // array of 6, not an array of arrays.
    lit->label->s_type = arrayOfLength(elem, lit->length);
}

// "[x" Xalias object "]".
void recordAlias(lex_input_t *in, const char *)
{
    const char *tok = lexGetToken(in);
    if (tok == LEX_EOF || tok[0] != 'X' || !tok[1]) {
        alert(714);
        skipRecord(in, tok);
        return;
    }
    // The token's text does not survive the next lexGetToken, so the name after the "X" is copied
    // first.
    const char *alias = strcache_dup(tok + 1);
    tok = lexGetToken(in);
    // Here the "]" has already been read, so there is nothing left to skip.
    if (tok == LEX_EOF || strcmp(tok, "]") == 0) {
        alert(714);
        return;
    }
    const char *object = strcache_dup(tok);
    if (!lex_state.sectionsByName)
        lex_state.sectionsByName = hash_new(57, hash_strhash, hash_strcmp);
    if (!lex_state.sections)
        lex_state.sections = hash_new(57, hash_strhash, hash_strcmp);
    // There is one section per object name, so several aliases of the same object share it.
    auto *sec = static_cast<lex_section_t *>(hash_lookup(lex_state.sectionsByName, object));
    if (!sec) {
        sec = static_cast<lex_section_t *>(alloc_zeroed(sizeof(lex_section_t)));
        sec->name = object;
        hash_insert(lex_state.sectionsByName, object, sec);
    }
    // The first use of an alias wins; a later record with the same alias does not move it to
    // another section.
    if (!hash_haskey(lex_state.sections, alias))
        hash_insert(lex_state.sections, alias, sec);
    lexExpectChar(in, ']');
}

void recordVar(lex_input_t *in, const char *)
{
    symParseVar(in);
}

// Serves both the REC_S and REC_U rows. The letter comes from the copy of the keyword made in
// lexParseRecord, so it outlives the tokens read here.
void recordStruct(lex_input_t *in, const char *keyword)
{
    // "[s" or "[u": the kind is the letter after the bracket.
    symParseStruct(in, keyword + 1);
}

void recordEnum(lex_input_t *in, const char *)
{
    symParseEnum(in);
}

void recordNames(lex_input_t *in, const char *)
{
    symParseNames(in);
}

void recordPragma(lex_input_t *in, const char *)
{
    lexParsePragma(in);
}

void recordInit(lex_input_t *in, const char *)
{
    lexReadInit(in);
}

void recordNothing(lex_input_t *in, const char *)
{
    lexExpectChar(in, ']');
}

void recordOpen(lex_input_t *, const char *)
{
    lexEnterBlock();
}

// streamlevel is the level at which lexParse started. If that was 1, a close at level 1 raises 714
// and the level stays 1.
void recordClose(lex_input_t *, const char *)
{
    // The input driver's block around a stream is no block of its own.
    if (lex_state.level <= lex_state.streamlevel) {
        alert(714);
        return;
    }
    lexLeaveBlock();
}


// --------------------------------------------------- pragma signatures, uses

// One parameter of a pragma signature.
struct param_t {
    char kind;          // i s d v k, or p for a named one
    bool optional;      // optional and repeatable
    const char *name;   // of a named parameter
    char valueKind;     // of a named parameter
};

// The order of params matters: readUse builds its argument list with the same indexes.
struct signature_t {
    std::vector<param_t> params;
};

// Leaves out "p", which is followed by a name and a value kind of its own.
bool isValueKind(char c)
{
    return c == 'i' || c == 's' || c == 'd' || c == 'v' || c == 'k';
}

// Turns the tokens after "~" into a signature. For example "f i . p at k ]" gives f a required
// integer and an optional parameter named "at" that takes a value of kind k.
void readSignature(lex_input_t *in)
{
    const char *tok = lexGetToken(in);
    if (tok == LEX_EOF || strcmp(tok, "]") == 0) {
        alert(714);
        return;
    }
    const char *name = strcache_dup(tok);
    if (!lex_state.signatures)
        lex_state.signatures = hash_new(101, hash_strhash, hash_strcmp);
    // The first signature of a name stays; a repeated one is read past without being checked.
    if (hash_haskey(lex_state.signatures, name)) {
        skipRecord(in, lexGetToken(in));
        return;
    }
    auto *sig = new signature_t;
    bool optional = false;
    for (tok = lexGetToken(in); !is(tok, "]"); tok = lexGetToken(in)) {
        if (tok == LEX_EOF) {
            alert(714);
            break;
        }
        const char c = tok[0];
        if (c == '.') {
            // Holds for the next parameter only, as each one stored clears the flag again.
            optional = true;
        } else if (isValueKind(c)) {
            sig->params.push_back({c, optional, nullptr, 0});
            optional = false;
        } else if (c == 'p') {
            const char *pname = lexGetToken(in);
            if (pname == LEX_EOF || strcmp(pname, "]") == 0) {
                alert(714);
                break;
            }
            pname = strcache_dup(pname);
            const char *vk = lexGetToken(in);
            if (vk == LEX_EOF || strcmp(vk, "]") == 0 || !isValueKind(vk[0])) {
                alert(714);
                // If the kind was missing and this token is the "]" itself, skipRecord returns at
                // once.
                skipRecord(in, vk);
                break;
            }
            sig->params.push_back({'p', optional, pname, vk[0]});
            optional = false;
        } else {
            alert(714);
        }
    }
    // An optional positional parameter takes all the remaining unnamed tokens in readUse, so no
    // other positional one can stand beside it. Breaking this raises 714, yet the signature is
    // stored.
    uint32_t positional = 0;
    bool anyOptional = false;
    for (const param_t &p : sig->params)
        if (p.kind != 'p') {
            positional++;
            anyOptional |= p.optional;
        }
    if (anyOptional && positional > 1)
        alert(714);
    hash_insert(lex_state.signatures, name, sig);
}

sym_specarg_t *newArg(uint32_t type)
{
    auto *a = static_cast<sym_specarg_t *>(alloc_zeroed(sizeof(sym_specarg_t)));
    a->ap_type = type;
    return a;
}

// One value of the kind; false when the token is no such value.
bool setValue(sym_specarg_t *a, char kind, const char *tok)
{
    // The text is kept for every kind, and the type is set even when the value is refused, so a
    // bad argument can still be told from one not given.
    a->ap_text = strcache_dup(tok);
    switch (kind) {
    case 'i':
    case 'v':
        a->ap_type = APT_INT;
        return cInteger(tok, &a->ap_value);
    case 's': {
        a->ap_type = APT_STRING;
        const size_t n = strlen(tok);
        // Strips the quotes: a five-character token "abc" with its quotes becomes abc. A lone
        // quote has length 1 and is left as it is.
        if (n >= 2 && tok[0] == '"' && tok[n - 1] == '"')
            a->ap_text = strcache_ndup(tok + 1, n - 2);
        return true;
    }
    case 'd':
        a->ap_type = APT_SYMBOL;
        // Only looks the symbol up and creates nothing, so it has to be known before the use.
        return symLookup(lexConvertName(tok)) != nullptr;
    default:
        a->ap_type = APT_KEYWORD;
        return true;
    }
}

// The arguments of a use, one per parameter of the signature in its order;
// a named parameter not given has type 0.
void readUse(lex_input_t *in, const char *id)
{
    const char *tok = lexGetToken(in);
    if (tok == LEX_EOF || strcmp(tok, "]") == 0) {
        alert(714);
        return;
    }
    const char *name = strcache_dup(tok);
    auto *sig = lex_state.signatures ? static_cast<signature_t *>(hash_lookup(lex_state.signatures, name)) : nullptr;
    if (!sig) {
        alert(714);
        skipRecord(in, lexGetToken(in));
        return;
    }
    // The token text is reused by the lexer, so each is copied. Reading the record to its end
    // first also means that later errors need no skipping.
    std::vector<std::string> tokens;
    for (tok = lexGetToken(in); !is(tok, "]"); tok = lexGetToken(in)) {
        if (tok == LEX_EOF) {
            alert(714);
            break;
        }
        tokens.emplace_back(tok);
    }
    auto *spec = static_cast<sym_spec_t *>(alloc_zeroed(sizeof(sym_spec_t)));
    spec->name = name;
    spec->args = vec_new();
    std::vector<uint32_t> positional;
    // Every parameter gets its slot now, so args and params share indexes. positional[k] gives the
    // slot of the k-th unnamed value.
    for (uint32_t i = 0; i < sig->params.size(); i++) {
        const param_t &p = sig->params[i];
        sym_specarg_t *a = newArg(0);
        if (p.kind != 'p') {
            positional.push_back(i);
            if (p.optional) {
                a->ap_type = APT_TOKEN;
                a->ap_is_vararg = 1;
                a->ap_tokens = vec_new();
            }
        }
        vec_add(spec->args, a);
    }
    bool bad = false, afterValue = false;
    uint32_t next = 0; // positional parameters filled
    // With the parameters "i" and "p at k", the tokens "5 , at code" put 5 in slot 0, then "at"
    // selects slot 1 and takes "code" as its value.
    for (size_t t = 0; t < tokens.size(); t++) {
        const char *tk = tokens[t].c_str();
        if (strcmp(tk, ",") == 0) {
            // A comma must follow a value, so a leading or doubled one marks the use as bad.
            bad |= !afterValue;
            afterValue = false;
            continue;
        }
        afterValue = true;
        const param_t *named = nullptr;
        uint32_t at = 0;
        // Names are tried first, so a token that equals a parameter's name is never taken as a
        // positional value.
        for (uint32_t i = 0; i < sig->params.size(); i++)
            if (sig->params[i].kind == 'p' && strcmp(sig->params[i].name, tk) == 0) {
                named = &sig->params[i];
                at = i;
            }
        auto *arg = static_cast<sym_specarg_t *>(vec_elementAt(spec->args, 0));
        if (named) {
            if (++t >= tokens.size()) {
                bad = true;
                break;
            }
            arg = static_cast<sym_specarg_t *>(vec_elementAt(spec->args, at));
            bad |= !setValue(arg, named->valueKind, tokens[t].c_str());
            continue;
        }
        // next is not advanced here, so each later unnamed token joins the same list.
        if (next < positional.size() && sig->params[positional[next]].optional) {
            arg = static_cast<sym_specarg_t *>(vec_elementAt(spec->args, positional[next]));
            vec_add(arg->ap_tokens, const_cast<char *>(strcache_dup(tk)));
            continue;
        }
        if (next >= positional.size()) {
            bad = true;
            continue;
        }
        const param_t &p = sig->params[positional[next]];
        arg = static_cast<sym_specarg_t *>(vec_elementAt(spec->args, positional[next]));
        bad |= !setValue(arg, p.kind, tk);
        // Moves on even after a refused value, so the values that follow still reach their own
        // slots.
        next++;
    }
    // afterValue is also false when there were no tokens, which is no error by itself.
    if (!tokens.empty() && !afterValue)
        bad = true; // a trailing ","
    for (uint32_t i = next; i < positional.size(); i++)
        bad |= !sig->params[positional[i]].optional;
    // One alert covers the whole use, and the spec is stored with whatever could be filled.
    if (bad)
        alert(714);
    if (!lex_state.specdefs)
        lex_state.specdefs = hash_new(101, hash_strhash, hash_strcmp);
    const char *key = strcache_dup(id);
    // The last use for an id replaces the earlier one, unlike signatures, where the first stays.
    if (hash_haskey(lex_state.specdefs, key))
        hash_replace(lex_state.specdefs, key, spec);
    else
        hash_insert(lex_state.specdefs, key, spec);
}

void recordPragmaUse(lex_input_t *in, const char *)
{
    const char *tok = lexGetToken(in);
    if (tok == LEX_EOF || strcmp(tok, "]") == 0) {
        alert(714);
        return;
    }
    if (strcmp(tok, "~") == 0) {
        readSignature(in);
        return;
    }
    // The id is copied because readUse reads the whole record before using it as a key.
    readUse(in, strcache_dup(tok));
}

struct record_t {
    lex_op_t op;
    lex_record_fn handler;
};

// The records read so far; a keyword without a row here is 714.
const record_t records[] = {
    {ASMNODE, recordAsm},  {REC_A, recordString}, {REC_C, recordEnum},    {REC_E, recordExpr},
    {REC_F, recordNothing}, {REC_I, recordInit},  {REC_N, recordNames},   {REC_P, recordPragma},
    {REC_S, recordStruct}, {REC_T, recordPragmaUse}, {REC_U, recordStruct}, {REC_V, recordVar},
    {REC_X, recordAlias},  {LBRACE, recordOpen},  {RBRACE, recordClose},
};

lex_record_fn handlerOf(int op)
{
    for (const record_t &r : records)
        if (static_cast<int>(r.op) == op)
            return r.handler;
    return nullptr;
}

// The function whose outermost block has just closed.
void endFunction()
{
    // Kept in a local, since curfunc is cleared below.
    sym_symbol_t *fn = lex_state.curfunc;
    if (!lex_state.funclist)
        lex_state.funclist = vec_new();
    // A function is listed once, even if it ends more than once.
    if (!vec_contains(lex_state.funclist, fn))
        vec_add(lex_state.funclist, fn);
    fn->s_endline = lex_state.curline;
    lex_state.switchstrategy = 0;
    lex_pragma_state.intlevels = 1;
    intlevel = 1;
    lex_state.curfunc = nullptr;
    lex_state.infunction = false;
    lex_state.functree = nullptr;
}

} // namespace

bool lexParseRecord(lex_input_t *in, const char *token)
{
    // A negative result means the token is no known word, so the table is not searched. The return
    // value tells the caller whether a handler ran.
    const int op = lexLookupOp(token);
    lex_record_fn handler = op < 0 ? nullptr : handlerOf(op);
    if (!handler) {
        alert(714);
        return false;
    }
    // The keyword text is overwritten by the handler's first token.
    char keyword[4] = {};
    // At most three characters are copied, so the last byte stays zero even for a longer token.
    strncpy(keyword, token, sizeof keyword - 1);
    handler(in, keyword);
    return true;
}

namespace {

// The first line of a file, read past the character source: a scrambled
// member keeps it plain.
void readVersionLine(lex_input_t *in)
{
    char line[80];
    size_t n = 0;
    while (n < sizeof line - 1 && in->remaining != 0) {
        // Characters are taken straight from the stream, so remaining is counted down by hand;
        // LEX_UNLIMITED marks an input without a count and must stay unchanged.
        const int c = getc(in->stream);
        if (c == EOF)
            break;
        if (in->remaining != LEX_UNLIMITED)
            in->remaining--;
        line[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    // The whole first line stays plain in a library, however long it is.
    if (n == sizeof line - 1 && line[n - 1] != '\n')
        while (in->remaining != 0) {
            const int c = getc(in->stream);
            if (c == EOF)
                break;
            if (in->remaining != LEX_UNLIMITED)
                in->remaining--;
            if (c == '\n')
                break;
        }
    unsigned major = 0, minor = 0;
    // Versions 4.0 and 3.2 pass quietly. "Version 3.5" raises 718 but is still recorded as 3 and
    // 5, while an unreadable line counts as 4.0.
    const bool read = sscanf(line, "Version %u.%u", &major, &minor) == 2;
    if (!read || !((major == 4 && minor == 0) || (major == 3 && minor == 2)))
        lexAlertAt(in->name, 718, 4, 0);
    lex_state.vmajor = read ? major : 4;
    lex_state.vminor = read ? minor : 0;
    // No C place yet: not the line the previous input ended at.
    lexSetFile("");
    lex_state.curline = 0;
}

void startStream()
{
    mach_regSetup();
    lex_pragma_state.intlevels = 1;
    intlevel = 1;
    if (lex_state.specdefs)
        hash_clear(lex_state.specdefs);
    if (lex_state.queryFuncs)
        hash_clear(lex_state.queryFuncs);
}

} // namespace

void lexParse(lex_input_t *in)
{
    if (in->stream)
        readVersionLine(in);
    startStream();
    // Saved and put back at the end, so a stream parsed inside another does not change the level
    // below which the outer one may not close.
    const uint16_t outer = lex_state.streamlevel;
    lex_state.streamlevel = lex_state.level;
    for (const char *tok = lexGetToken(in); tok != LEX_EOF; tok = lexGetToken(in))
        lexParseRecord(in, tok);
    lex_state.streamlevel = outer;
}

void lexEnterBlock()
{
    if (!lex_state.autmark)
        lex_state.autmark = vec_new();
    // One entry per open block, holding the line it opened at; lexLeaveBlock relies on this count
    // to detect a close too many.
    vec_add(lex_state.autmark, reinterpret_cast<void *>(static_cast<uintptr_t>(lex_state.curline)));
    lex_state.level++;
    if (!sym_blockstack)
        sym_blockstack = vec_new();
    // Padding keeps the entry of level n at index n: entering level 1 with an empty stack gives a
    // null and then the block's number.
    while (vec_size(sym_blockstack) < lex_state.level)
        vec_add(sym_blockstack, nullptr);
    // blockcount only goes up here, so two blocks at the same level get different numbers.
    vec_add(sym_blockstack, reinterpret_cast<void *>(static_cast<uintptr_t>(++lex_state.blockcount)));
}

void lexLeaveBlock()
{
    // A close without an open block would drive the level below zero.
    if (!lex_state.autmark || vec_size(lex_state.autmark) == 0 || lex_state.level == 0) {
        alert(714);
        return;
    }
    vec_pop(lex_state.autmark);
    lex_state.level--;
    // Keeps the indexes 0 to the new level, so at level 1 two entries remain.
    while (sym_blockstack && vec_size(sym_blockstack) > static_cast<uint32_t>(lex_state.level) + 1)
        vec_pop(sym_blockstack);
    // Runs with the level already lowered but before endFunction, so curfunc is still set while
    // the symbols of the closed block are handled.
    symLeaveLevel(lex_state.level);
    if (lex_state.curfunc && lex_state.level == lex_state.funclevel)
        endFunction();
}
