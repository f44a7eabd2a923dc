// The record loop of a p1 stream: each record keyword goes to its handler,
// and blocks open and close the levels that symbols and functions live in.
#include <cstring>

#include "alert.h"
#include "cg_settings.h"
#include "lex.h"
#include "lex_pragma.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees.h"

namespace {

void recordVar(lex_input_t *in, const char *)
{
    symParseVar(in);
}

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

void recordClose(lex_input_t *, const char *)
{
    // The input driver's block around a stream is no block of its own.
    if (lex_state.level <= lex_state.streamlevel) {
        alert(714);
        return;
    }
    lexLeaveBlock();
}

struct record_t {
    lex_op_t op;
    lex_record_fn handler;
};

// The records read so far; a keyword without a row here is 714.
const record_t records[] = {
    {REC_C, recordEnum},  {REC_F, recordNothing}, {REC_I, recordInit}, {REC_N, recordNames},
    {REC_P, recordPragma}, {REC_S, recordStruct}, {REC_U, recordStruct},
    {REC_V, recordVar},   {LBRACE, recordOpen},   {RBRACE, recordClose},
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
    sym_symbol_t *fn = lex_state.curfunc;
    if (!lex_state.funclist)
        lex_state.funclist = vec_new();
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
    const int op = lexLookupOp(token);
    lex_record_fn handler = op < 0 ? nullptr : handlerOf(op);
    if (!handler) {
        alert(714);
        return false;
    }
    // The keyword text is overwritten by the handler's first token.
    char keyword[4] = {};
    strncpy(keyword, token, sizeof keyword - 1);
    handler(in, keyword);
    return true;
}

void lexParse(lex_input_t *in)
{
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
    vec_add(lex_state.autmark, reinterpret_cast<void *>(static_cast<uintptr_t>(lex_state.curline)));
    lex_state.level++;
    if (!sym_blockstack)
        sym_blockstack = vec_new();
    while (vec_size(sym_blockstack) < lex_state.level)
        vec_add(sym_blockstack, nullptr);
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
    while (sym_blockstack && vec_size(sym_blockstack) > static_cast<uint32_t>(lex_state.level) + 1)
        vec_pop(sym_blockstack);
    symLeaveLevel(lex_state.level);
    if (lex_state.curfunc && lex_state.level == lex_state.funclevel)
        endFunction();
}
