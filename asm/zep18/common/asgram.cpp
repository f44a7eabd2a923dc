// The statement grammar: a recursive-descent reader keyed by each line's
// first token, with one token of push-back where two are needed.
#include "asgram.h"

#include "alert.h"
#include "asdirect.h"
#include "asexpr.h"
#include "asinput.h"
#include "aslex.h"
#include "asmacro.h"
#include "asnode.h"
#include "asops.h"
#include "asparse.h"
#include "astokens.h"
#include "assym.h"
#include "chip.h"
#include "stringcache.h"

// Builds the node list of the current psect from the token stream, one source line at a time.
// yyparse reads a line's first token and line() chooses a reader by it; the reader parses its
// operands through expression(), expect() and the suffix helpers and has make_node append the
// result. A syntax error travels as a thrown syntax_t up to yyparse, which drops the rest of the
// line and goes on. The directive actions come in through the gram_ wrappers, so they share the
// state in gs, the token count and the error path. A token read ahead must be pushed back before
// the next reader runs.
gram_options_t gram_opts;

namespace {

// The access choice is kept as the token of its letter, as n_dest keeps TK_w or TK_f. ACC_NONE
// means that no suffix was written; decide_access turns it into one of the other two before it
// reaches a node.
constexpr uint32_t ACC_BANKED = TK_b;
constexpr uint32_t ACC_ACCESS = TK_c;
constexpr uint32_t ACC_NONE = TK_EMPTYLETTER;

struct gram_t {
    as_node_t *last = nullptr;
    // Starts at 3 so that the first error is reported. An error sets it to 0 and each counted
    // token adds one, up to 3. If the second token of the next line is wrong the count is 2 and
    // the report is held back; if the third is wrong it is 3 and the report is made.
    unsigned accepted = 3; // tokens accepted since the last syntax error
    uint64_t total = 0; // tokens read, against gram_opts.max_tokens
    bool ended = false;
    bool has_start = false;
    as_value_t start{}; // the end statement's start address
    bool parsing = false; // inside yyparse: reports are held back after an error
    bool eof_in_recovery = false;
    gram_directive_fn directive = direct_statement;
} gs;

// Thrown up to the line loop: the rest of the line is dropped.
struct syntax_t {
    // A PARSE_ code: PARSE_EXHAUSTED ends the whole parse, the others cost one line.
    int result;
};

int next()
{
    // Counted before it is read, so the budget can end the parse without consuming a token. A
    // token that is pushed back and read again counts twice.
    gram_count_token();
    return lex_token();
}

[[noreturn]] void error_at(int token)
{
    // The token goes back so that recover() meets it again. If it is the line end itself,
    // recover() stops there; were it consumed, the following line would be dropped too.
    lex_unget_token(token);
    gram_syntax_error();
    throw syntax_t{PARSE_SYNTAX};
}

void expect(int want)
{
    const int t = next();
    if (t != want)
        error_at(t);
}

as_value_t expression()
{
    as_value_t v{};
    const int r = parse_expression(&v);
    // The reader's own code is passed on, because yyparse treats an exhausted budget differently
    // from a syntax error.
    if (r != PARSE_OK)
        throw syntax_t{r};
    return v;
}

// The end of a statement: a line end, or a comment that trails the last node.
void statement_end()
{
    const int t = next();
    if (t == TK_EOL)
        return;
    if (t == TK_COMMENT) {
        // Null until the first node of the run exists; such a comment is dropped.
        if (gs.last)
            node_set_comment(gs.last, strcache_dup(lex_value.v_text)); // the lexer reuses its buffer
        src_skip_line();
        return;
    }
    error_at(t);
}

as_node_t *make_node(uint32_t type, uint32_t subop)
{
    if (node_ctx.cline_follows)
        src.c_line = src.file_line;
    as_node_t *n = node_new();
    node_append(as_model.current_psect, n);
    gs.last = n;
    // Added to the flags node_new may have set, not stored over them.
    n->n_flags |= node_ctx.asmopt;
    n->op_type = type;
    n->n_subop = static_cast<uint16_t>(subop);
    // Marks the psect as holding conditional nodes. The mark is set here and not taken back.
    if (type == TK_IF || type == TK_ELSIF || type == TK_ELSE || type == TK_ENDIF)
        as_model.current_psect->s_psect.p_conds = 1;
    return n;
}

void extended_form()
{
    // A report and nothing more: the callers make or finish their node regardless.
    if (!gram_opts.xinst)
        alert(2064);
}

// The RAM access of a file-register operand v written with the suffix.
uint32_t decide_access(const as_value_t &v, uint32_t suffix)
{
    // An access-qualified value decides before the suffix does. The one contradiction, a written
    // ",b", is reported, and then the suffix wins.
    if (v.v_flags & VALUE_ACCESS) {
        if (suffix == ACC_BANKED) {
            alert(1224);
            return ACC_BANKED;
        }
        return ACC_ACCESS;
    }
    if (suffix != ACC_NONE)
        return suffix;
    const chip_info_t *dev = as_device();
    // The address is not known yet, so no bank can be derived from it and the form that reaches
    // all of RAM through the bank register is taken.
    if (!expr_is_const(&v)) {
        if (gram_opts.no_trans)
            alert_once(1522, "banked memory");
        return ACC_BANKED;
    }
    const uint32_t addr = static_cast<uint32_t>(v.v_offs);
    // Special function registers in the access bank get the access form with or without no_trans;
    // the option just adds the report.
    if (dev && chip_isAccessSfrAddr(dev, addr)) {
        if (gram_opts.no_trans)
            alert_once(1522, "access-bank");
        return ACC_ACCESS;
    }
    // Without no_trans the default is banked even for an address in access RAM, for example a low
    // constant written without a suffix.
    if (!gram_opts.no_trans)
        return ACC_BANKED;
    // With the extended set, low access-bank addresses are taken as offsets from FSR2, so the
    // access form must not be chosen silently for plain RAM.
    if (dev && chip_isAccessBankAddr(dev, addr) && !gram_opts.xinst) {
        alert_once(1522, "access-bank");
        return ACC_ACCESS;
    }
    alert_once(1522, "banked memory");
    return ACC_BANKED;
}

// An INTEGER of 0 or 1; other numbers are reported and give `other`.
bool bit_number(uint64_t n, bool other)
{
    // 0 gives false and 1 gives true. With any other number the caller's default holds: f or
    // banked for the suffixes, the normal form for call and return.
    if (n == 0 || n == 1)
        return n == 1;
    // reported as a syntax error, but the statement is still made
    alert(876);
    return other;
}

// ",w", ",f", ",b", ",c", ",a" in either order, or numbers.
void destination_suffix(uint32_t *dest, uint32_t *access)
{
    *dest = TK_f;
    *access = ACC_NONE;
    // No comma means no suffix: f stays the destination, and ACC_NONE leaves the access to
    // decide_access.
    int t = next();
    if (t != TK_COMMA) {
        lex_unget_token(t);
        return;
    }
    t = next();
    // The numeric form is positional, destination first and access second, and takes no letters
    // after it. ",0,1" gives w and banked; ",1" alone gives f with the access left open.
    if (t == TK_INTEGER) {
        *dest = bit_number(lex_value.v_int, true) ? TK_f : TK_w;
        t = next();
        if (t != TK_COMMA) {
            lex_unget_token(t);
            return;
        }
        expect(TK_INTEGER);
        // 0 access bank, 1 banked
        *access = bit_number(lex_value.v_int, true) ? ACC_BANKED : ACC_ACCESS;
        return;
    }
    // Each kind may appear once, in either order. ",c,w" gives access and w, while the second w of
    // ",w,w" fits neither branch and is a syntax error.
    bool have_dest = false, have_access = false;
    for (;;) {
        if (!have_dest && (t == TK_w || t == TK_f)) {
            *dest = static_cast<uint32_t>(t);
            have_dest = true;
        } else if (!have_access && (t == TK_b || t == TK_c || t == TK_a)) {
            *access = t == TK_b ? ACC_BANKED : ACC_ACCESS;
            have_access = true;
        } else {
            error_at(t);
        }
        // Both are known, so whatever follows is left unread for statement_end to judge.
        if (have_dest && have_access)
            return;
        t = next();
        if (t != TK_COMMA) {
            lex_unget_token(t);
            return;
        }
        t = next();
    }
}

uint32_t access_suffix()
{
    int t = next();
    if (t != TK_COMMA) {
        lex_unget_token(t);
        return ACC_NONE;
    }
    // After the comma a suffix is required. "c" and "a" mean the same, and so does 0; 1 means "b".
    t = next();
    switch (t) {
    case TK_b: return ACC_BANKED;
    case TK_c: case TK_a: return ACC_ACCESS;
    case TK_INTEGER: return bit_number(lex_value.v_int, true) ? ACC_BANKED : ACC_ACCESS;
    default: error_at(t);
    }
}

void set_operand(as_operand_t *o, const as_value_t &v, uint32_t kind, uint32_t flags = 0)
{
    // o_access is not touched; the callers with a file register that needs it store it themselves.
    o->o_value = v;
    o->o_kind = kind;
    o->o_flags = flags;
}

// "[" k "]" after the mnemonic, the "[" already read.
as_value_t indexed_operand()
{
    as_value_t k = expression();
    expect(TK_RBRACK);
    return k;
}

void indexed_node(as_node_t *n, const as_value_t &k)
{
    // The indexed form is the access-bank encoding with an offset from FSR2, so the access is
    // fixed here and decide_access is not asked.
    extended_form();
    set_operand(&n->n_op1, k, AS_OPND_FILE, AS_OPND_INDEXED);
    n->n_flags |= AS_OPND_INDEXED;
    n->n_access = ACC_ACCESS;
    n->n_op1.o_access = ACC_ACCESS;
}

void byte_with_destination(int token, uint32_t value)
{
    int t = next();
    // A leading "[" selects the indexed form, which takes at most a destination after the bracket
    // and no access suffix: "[2],w" gives TK_w, "[2]" alone gives TK_f.
    if (t == TK_LBRACK) {
        as_value_t k = indexed_operand();
        as_node_t *n = make_node(token, value);
        indexed_node(n, k);
        n->n_dest = TK_f;
        t = next();
        if (t == TK_COMMA) {
            t = next();
            if (t == TK_w || t == TK_f)
                n->n_dest = static_cast<uint32_t>(t);
            else if (t == TK_INTEGER)
                n->n_dest = bit_number(lex_value.v_int, true) ? TK_f : TK_w;
            else
                error_at(t);
        } else {
            lex_unget_token(t);
        }
        return;
    }
    // The token was the start of the operand expression and must be back in the lexer before
    // expression() runs.
    lex_unget_token(t);
    as_value_t f = expression();
    uint32_t dest, suffix;
    // Everything is read before make_node, so a syntax error in these operands leaves no node
    // behind.
    destination_suffix(&dest, &suffix);
    as_node_t *n = make_node(token, value);
    set_operand(&n->n_op1, f, AS_OPND_FILE);
    n->n_dest = dest;
    n->n_access = n->n_op1.o_access = decide_access(f, suffix);
}

void byte_without_destination(int token, uint32_t value)
{
    // clrf carries no destination, hence 0; the other instructions read here write or use the file
    // register and carry TK_f.
    const uint32_t dest = token == TK_CLRF ? 0 : TK_f;
    int t = next();
    if (t == TK_LBRACK) {
        as_value_t k = indexed_operand();
        as_node_t *n = make_node(token, value);
        indexed_node(n, k);
        return;
    }
    lex_unget_token(t);
    as_value_t f = expression();
    const uint32_t suffix = access_suffix();
    as_node_t *n = make_node(token, value);
    set_operand(&n->n_op1, f, AS_OPND_FILE);
    n->n_dest = dest;
    n->n_access = n->n_op1.o_access = decide_access(f, suffix);
}

void bit_instruction(int token, uint32_t value)
{
    int t = next();
    if (t == TK_LBRACK) {
        as_value_t k = indexed_operand();
        expect(TK_COMMA);
        as_value_t b = expression();
        as_node_t *n = make_node(token, value);
        indexed_node(n, k);
        set_operand(&n->n_op2, b, AS_OPND_BIT);
        return;
    }
    lex_unget_token(t);
    as_value_t f = expression();
    expect(TK_COMMA);
    uint32_t suffix = ACC_NONE;
    t = next();
    // The access letter may stand before the bit number as well as after it. In "x,c,3" the comma
    // after "c" shows that it is a suffix; in "x,3,c" the 3 is pushed back and access_suffix finds
    // the letter later.
    if (t == TK_c || t == TK_b) {
        const int after = next();
        if (after == TK_COMMA) {
            suffix = t == TK_c ? ACC_ACCESS : ACC_BANKED;
        } else {
            // "c" or "b" began the bit expression ("c:..." form)
            lex_unget_token(after);
            // Push-back is last in, first out: the letter goes back second so that expression()
            // reads it first.
            lex_unget_token(t);
        }
    } else {
        lex_unget_token(t);
    }
    as_value_t b = expression();
    // A suffix already found in front excludes one behind, which statement_end then rejects as a
    // stray comma.
    if (suffix == ACC_NONE)
        suffix = access_suffix();
    as_node_t *n = make_node(token, value);
    set_operand(&n->n_op1, f, AS_OPND_FILE);
    set_operand(&n->n_op2, b, AS_OPND_BIT);
    n->n_access = n->n_op1.o_access = decide_access(f, suffix);
}

void optional_access_letter()
{
    // The letter is checked and discarded, since the move instructions hold full addresses and no
    // access bit. ",b" is a syntax error here.
    int t = next();
    if (t != TK_COMMA) {
        lex_unget_token(t);
        return;
    }
    t = next();
    if (t != TK_c && t != TK_a)
        error_at(t);
}

void move_instruction(int token, uint32_t value)
{
    as_value_t s = expression();
    expect(TK_COMMA);
    int t = next();
    // For movff a "c" followed by a comma is an access letter in front of the destination and is
    // dropped. Otherwise it begins the destination expression, and both tokens go back in reverse
    // order.
    if (t == TK_c && token == TK_MOVFF) {
        const int after = next();
        if (after != TK_COMMA) {
            lex_unget_token(after);
            lex_unget_token(t);
        }
    } else {
        lex_unget_token(t);
    }
    as_value_t d = expression();
    optional_access_letter();
    as_node_t *n = make_node(token, value);
    set_operand(&n->n_op1, s, AS_OPND_FILE);
    set_operand(&n->n_op2, d, AS_OPND_FILE);
}

// "f" or the INTEGER 0/1 after a call or return; true for the fast form.
bool fast_suffix(bool after_comma)
{
    int t = next();
    // A call needs the comma, and once it is there the suffix must follow. A return has no comma,
    // so a token that fits nothing is simply pushed back as the end of the statement.
    if (after_comma) {
        if (t != TK_COMMA) {
            lex_unget_token(t);
            return false;
        }
        t = next();
    }
    if (t == TK_f)
        return true;
    if (t == TK_INTEGER)
        return bit_number(lex_value.v_int, false);
    if (after_comma)
        error_at(t);
    lex_unget_token(t);
    return false;
}

uint32_t fsr_number(const as_value_t &f, unsigned message)
{
    // Reports a number that is not a constant from 0 to 2, then returns its low 32 bits all the
    // same.
    if (!expr_is_const(&f) || f.v_offs < 0 || f.v_offs > 2)
        alert(message);
    return static_cast<uint32_t>(f.v_offs);
}

void instruction(int token)
{
    // Taken before any operand is read, because the next token overwrites lex_value.
    const uint32_t value = static_cast<uint32_t>(lex_value.v_int);
    bool check = token != TK_BANKSEL && token != TK_PAGESEL && token != TK_BANKISEL;
    // With the extended set selected, these two are legal whatever the device check would say, so
    // it is left out.
    if ((token == TK_CALLW || token == TK_ADDFSR) && gram_opts.xinst)
        check = false;
    // The device check judges the mnemonic just read; the node is made anyway.
    if (check)
        ops_checkArch();
    switch (token) {
    case TK_ADDWF: case TK_LOGWF: case TK_INCDEC: case TK_SKIPF: case TK_ROTATE: case TK_SUBWF:
    case TK_SWAPF: case TK_MOVF:
        byte_with_destination(token, value);
        break;
    case TK_MOVWF: case TK_CLRF: case TK_MULWF: case TK_CPFS:
        byte_without_destination(token, value);
        break;
    case TK_BITOP: case TK_BTFSX:
        bit_instruction(token, value);
        break;
    case TK_MOVFF: case TK_MOVFFL:
        move_instruction(token, value);
        break;
    case TK_GOTO: case TK_BRA: case TK_RCALL: case TK_BCOND: {
        as_value_t k = expression();
        set_operand(&make_node(token, value)->n_op1, k, AS_OPND_CODE);
        break;
    }
    case TK_CALL: {
        as_value_t k = expression();
        const bool fast = fast_suffix(true);
        // Bit 8 of the first word is the fast flag, so an opcode of 0xEC00 becomes 0xED00.
        set_operand(&make_node(token, value | (fast ? 0x100 : 0))->n_op1, k, AS_OPND_CODE);
        break;
    }
    case TK_RETURN: {
        const bool fast = fast_suffix(false);
        // The fast flag of a return is bit 0 of the opcode.
        make_node(token, value | (fast ? 1 : 0));
        break;
    }
    case TK_RETLW: case TK_MOVLW: case TK_MOVLB: case TK_LITOP: case TK_SETCNT: {
        as_value_t k = expression();
        set_operand(&make_node(token, value)->n_op1, k, AS_OPND_LITERAL);
        break;
    }
    case TK_LFSR: case TK_ADDFSR: {
        as_value_t f = expression();
        expect(TK_COMMA);
        as_value_t k = expression();
        const uint32_t r = fsr_number(f, token == TK_LFSR ? 1225 : 1495);
        // The register number goes into bits 4 and up of the lfsr opcode: FSR2 adds 0x20. For
        // addfsr the number stays in the operand alone.
        as_node_t *n = make_node(token, token == TK_LFSR ? value | (r << 4) : value);
        set_operand(&n->n_op1, f, AS_OPND_LITERAL);
        set_operand(&n->n_op2, k, AS_OPND_LITERAL);
        break;
    }
    case TK_TBL: {
        // The mode sits in the low two bits of the opcode: "*" is 0, "*+" is 1, "*-" is 2 and "+*"
        // is 3. A mnemonic without a star also gives 0.
        uint32_t mode = 0;
        int t = next();
        if (t == TK_STAR) {
            const int u = next();
            if (u == TK_PLUS)
                mode = 1;
            else if (u == TK_MINUS)
                mode = 2;
            else
                lex_unget_token(u);
        } else if (t == TK_PLUS) {
            expect(TK_STAR);
            mode = 3;
        } else {
            lex_unget_token(t);
        }
        make_node(token, value | mode);
        break;
    }
    case TK_TBLX:
        // These mnemonics already hold the mode in their value; the node gets the same type as the
        // spelling with a separate star.
        make_node(TK_TBL, value);
        break;
    case TK_CALLW: case TK_NOOPND: case TK_PUSHPOP: case TK_TRAP: case TK_TRET: case TK_DBOP:
        make_node(token, value);
        break;
    case TK_ADDULNK: case TK_PUSHL: {
        as_value_t k = expression();
        extended_form();
        set_operand(&make_node(token, value)->n_op1, k, AS_OPND_LITERAL, AS_OPND_INDEXED);
        break;
    }
    case TK_MOVSF: case TK_MOVSFL: case TK_MOVSS: {
        expect(TK_LBRACK);
        as_value_t s = indexed_operand();
        expect(TK_COMMA);
        as_value_t d;
        uint32_t dflags = 0;
        // movss takes both operands in brackets, the other two take a plain file address as the
        // second.
        if (token == TK_MOVSS) {
            expect(TK_LBRACK);
            d = indexed_operand();
            dflags = AS_OPND_INDEXED;
        } else {
            d = expression();
        }
        extended_form();
        as_node_t *n = make_node(token, value);
        set_operand(&n->n_op1, s, AS_OPND_FILE, AS_OPND_INDEXED);
        set_operand(&n->n_op2, d, AS_OPND_FILE, dflags);
        break;
    }
    case TK_BANKSEL: {
        as_value_t f = expression();
        set_operand(&make_node(token, 0)->n_op1, f, AS_OPND_FILE);
        break;
    }
    case TK_PAGESEL:
        // The operand is read for its syntax and no node is made; the same holds for bankisel,
        // which is reported once besides.
        expression();
        break;
    case TK_BANKISEL:
        expression();
        alert_once(2085);
        break;
    default:
        error_at(token);
    }
}

void label(as_symbol_t *sym)
{
    as_node_t *n = make_node(TK_NAME, 0);
    n->n_sym = sym;
    // Must come before s_labnode is set below, or each label would look like a redefinition. After
    // the report the later definition replaces the earlier one.
    if (sym->s_labnode || (sym->s_flags & AS_SYM_EQU))
        alert(845, sym->s_name);
    // The use count stops at 0xFFFF instead of wrapping to 0.
    if (sym->s_uses < 0xFFFF)
        sym->s_uses++;
    sym->s_labnode = n;
    sym->s_value.v_sym = as_model.current_psect;
    sym->s_file = n->n_file;
    sym->s_line = n->n_line;
    // A symbol declared external and then defined here is reported and becomes a local definition.
    if (sym->s_flags & AS_SYM_EXTERN) {
        alert(848);
        sym->s_flags &= ~AS_SYM_EXTERN;
    }
    sym->s_flags &= ~AS_SYM_UNDEF;
}

// Skips a directive statement up to its line end.
void skip_statement()
{
    for (;;) {
        // Read straight from the lexer, so skipped tokens neither use up the budget nor count as
        // accepted after an error.
        const int t = lex_token();
        if (t < 0 || t == TK_EOL || t == TK_COMMENT) {
            // The line end goes back for the caller's statement_end; the end of input is not a
            // token that can be pushed back.
            if (t >= 0)
                lex_unget_token(t);
            return;
        }
    }
}

void directive(int token, as_symbol_t *name)
{
    if (gs.directive)
        gs.directive(token, name);
    else
        skip_statement();
}

// "include" s or "include" "(" s ")": the file is read at once.
void include()
{
    int t = next();
    const bool paren = t == TK_LPAREN;
    if (paren)
        t = next();
    if (t != TK_STRING)
        error_at(t);
    const char *name = lex_value.v_text;
    if (paren)
        expect(TK_RPAREN);
    // Made before src_open, so it comes ahead of the nodes read from the included file.
    as_node_t *n = make_node(TK_INCLUDE, 0);
    node_set_text(n, name);
    src_open(name);
}

// "psect" name [, flags]: the comment lines before it belong to the psect,
// which becomes the current one. Its flags are left to the directive actions.
void psect()
{
    // Must be set before the name is read, since it changes how the lexer takes it. After a syntax
    // error gram_syntax_error clears it.
    lex.psect_ctx = LEX_PSECT_CONTEXT;
    const int t = next();
    if (t != TK_NAME || !(lex_value.v_sym->s_flags & AS_SYM_PSECT))
        error_at(t);
    as_symbol_t *ps = lex_value.v_sym;
    comments_to_psect(ps);
    as_model.current_psect = ps;
    skip_statement();
    lex.psect_ctx = 0;
}

bool is_directive(int t)
{
    switch (t) {
    case TK_DB: case TK_DS: case TK_DABS: case TK_ELSE: case TK_ENDIF: case TK_ELSIF: case TK_EXTRN:
    case TK_FILE: case TK_FNADDR: case TK_FNARG: case TK_FNCALL: case TK_FNCONF: case TK_FNINDIR:
    case TK_FNROOT: case TK_FNSIZE: case TK_FNBREAK: case TK_FNALIGN: case TK_EXPAND: case TK_IF:
    case TK_INCLUDE: case TK_LINE: case TK_LIST: case TK_MESSG: case TK_LOCAL: case TK_ORG:
    case TK_PAGELENGTH: case TK_PAGEWIDTH: case TK_PSECT: case TK_PUBLIC: case TK_RADIX:
    case TK_SIGNAT: case TK_SUBTITLE: case TK_TITLE: case TK_CALLSTACK: case TK_PROCESSOR:
    case TK_GLOBAL: case TK_HASH: case TK_DOLLAR: case TK_OPT: case TK_ASMOPT: case TK_ALIGN:
    case TK_BADRAM: case TK_MAXRAM: case TK_CONFIG: case TK_DEBUG_SOURCE: case TK_ERRORLEVEL:
        return true;
    default:
        return false;
    }
}

// The listing, message and control directives.
bool is_line_directive(int t)
{
    // line() asks this before is_directive, so a token in both lists takes the path without
    // statement_end. TK_COND is in this list alone.
    switch (t) {
    case TK_LIST: case TK_MESSG: case TK_COND: case TK_TITLE: case TK_SUBTITLE: case TK_EXPAND:
    case TK_CALLSTACK: case TK_ASMOPT: case TK_DEBUG_SOURCE: case TK_ERRORLEVEL: case TK_PAGELENGTH:
    case TK_PAGEWIDTH:
        return true;
    default:
        return false;
    }
}

// One line, its first token read.
void line(int t)
{
    // Each turn takes one label, so "a: b: nop" makes two label nodes and then the instruction.
    for (;;) {
        if (t == TK_EOL)
            return;
        if (t == TK_COMMENT) {
            comment_line(lex_value.v_text ? lex_value.v_text : ";");
            src_skip_line();
            return;
        }
        // After the end statement blank and comment lines still pass; anything else is a syntax
        // error.
        if (gs.ended)
            error_at(t);
        if (t == TK_NAME) {
            as_symbol_t *sym = lex_value.v_sym;
            const int u = next();
            if (u == TK_COLON) {
                label(sym);
                t = next();
                continue;
            }
            if (u == TK_MACRO) {
                // The name must be new: one already defined, or already a macro, is reported and
                // then defined again.
                if (!(sym->s_flags & AS_SYM_UNDEF) || (sym->s_flags & AS_SYM_MACRO))
                    alert(858);
                sym->s_flags &= ~AS_SYM_UNDEF;
                macro_define(sym);
                make_node(TK_ENDM, 0);
            } else if (u == TK_EQU || u == TK_SET) {
                directive(u, sym);
            } else {
                lex_unget_token(u);
                error_at(t);
            }
            statement_end();
            return;
        }
        if (t == TK_w || t == TK_f || t == TK_b || t == TK_c || t == TK_a) {
            // an operand letter at the start of a line can only be a label
            const char *letter = strcache_dup(lex_text());
            expect(TK_COLON);
            label(sym_lookup(letter));
            t = next();
            continue;
        }
        if (t == TK_INTEGER) {
            // Saved first, because reading the colon overwrites lex_value.
            const uint64_t number = lex_value.v_int;
            expect(TK_COLON);
            make_node(TK_INTEGER, 0)->n_labnum = number;
            t = next();
            continue;
        }
        break;
    }
    if (t == TK_END) {
        // Looked at and put back: it is either the end of the statement or the first token of the
        // start address.
        const int u = next();
        lex_unget_token(u);
        if (u != TK_EOL && u != TK_COMMENT) {
            gs.start = expression();
            gs.has_start = true;
        }
        statement_end();
        // Set last, so an end statement with a syntax error does not close the source and the
        // lines after it are still read.
        gs.ended = true;
        return;
    }
    if (gram_is_instruction(t)) {
        instruction(t);
    } else if (t == TK_REPT || t == TK_IRP || t == TK_IRPC) {
        // the block's ENDM node comes before the statements of its expansion
        as_macro_t *outer = node_ctx.macro;
        if (t == TK_REPT) {
            // Set before the first token of the count is read and cleared right after it. If the
            // count fails, gram_syntax_error or yyparse clears it.
            lex.mode = LEX_MODE_NOFLOAT;
            as_value_t count = expression();
            lex.mode = 0;
            macro_rept(&count);
        } else if (t == TK_IRP) {
            macro_irp();
        } else {
            macro_irpc();
        }
        node_set_macro(make_node(TK_ENDM, 0), outer);
    } else if (t == TK_INCLUDE) {
        include();
        return; // the rest of the line is read after the included file
    } else if (t == TK_PSECT && !gs.directive) {
        psect();
    } else if (is_line_directive(t)) {
        // no line end of its own: a comment after it is a comment-only line
        directive(t, nullptr);
        return;
    } else if (is_directive(t)) {
        directive(t, nullptr);
    } else {
        error_at(t);
    }
    statement_end();
}

// Drops the rest of the line; false when the input ended first.
bool recover()
{
    for (;;) {
        // Uncounted, so dropped tokens do not help to reach the three that make the next error
        // reportable.
        const int t = lex_token();
        if (t < 0)
            return false;
        if (t == TK_EOL)
            return true;
        if (t == TK_COMMENT) {
            src_skip_line();
            return true;
        }
    }
}

} // namespace

void gram_count_token()
{
    // With a limit of 100 the 101st token throws. The throw needs gs.parsing, since yyparse holds
    // the handler; with a limit of 0 nothing is counted.
    if (gram_opts.max_tokens && ++gs.total > gram_opts.max_tokens && gs.parsing)
        throw syntax_t{PARSE_EXHAUSTED};
    if (gs.accepted < 3)
        gs.accepted++;
}

void gram_syntax_error()
{
    // A statement that is abandoned cannot restore the lexer contexts it set, so this is done for
    // it.
    lex.mode = 0;
    lex.psect_ctx = 0;
    // Outside yyparse there is no recovery to wait for, so each error is reported.
    if (gs.accepted >= 3 || !gs.parsing)
        alert(876);
    gs.accepted = 0;
}

bool gram_is_instruction(int t)
{
    // Must list the same tokens as the switch in instruction(): one listed here alone ends there
    // as a syntax error, and one listed there alone is never passed to it.
    switch (t) {
    case TK_ADDWF: case TK_LOGWF: case TK_INCDEC: case TK_SKIPF: case TK_ROTATE: case TK_SUBWF:
    case TK_SWAPF: case TK_MOVF: case TK_MOVWF: case TK_CLRF: case TK_MULWF: case TK_CPFS:
    case TK_BITOP: case TK_BTFSX: case TK_MOVFF: case TK_MOVFFL: case TK_GOTO: case TK_BRA:
    case TK_RCALL: case TK_BCOND: case TK_CALL: case TK_CALLW: case TK_RETURN: case TK_RETLW:
    case TK_MOVLW: case TK_MOVLB: case TK_LITOP: case TK_SETCNT: case TK_LFSR: case TK_ADDFSR:
    case TK_TBL: case TK_TBLX: case TK_NOOPND: case TK_PUSHPOP: case TK_TRAP: case TK_TRET:
    case TK_DBOP: case TK_ADDULNK: case TK_MOVSF: case TK_MOVSFL: case TK_MOVSS: case TK_PUSHL:
    case TK_BANKSEL: case TK_PAGESEL: case TK_BANKISEL:
        return true;
    default:
        return false;
    }
}

namespace {
// Clears the flag on every way out of yyparse, exceptions included.
struct parsing_t {
    parsing_t() { gs.parsing = true; }
    ~parsing_t() { gs.parsing = false; }
};
} // namespace

int yyparse()
{
    parsing_t scope;
    for (;;) {
        try {
            // the token budget may end the parse at a line's first token too
            const int t = next();
            if (t < 0)
                return 0;
            line(t);
        } catch (const syntax_t &e) {
            if (e.result == PARSE_EXHAUSTED)
                return 2;
            if (!recover())
                return 1;
        }
        // Reached after good and dropped lines alike, so no lexer context leaks into the next
        // line.
        lex.mode = 0;
        lex.psect_ctx = 0;
    }
}

const as_value_t *gram_start_address()
{
    // Points into gs, so the value is gone after gram_reset.
    return gs.has_start ? &gs.start : nullptr;
}

as_node_t *gram_last_node()
{
    return gs.last;
}

int gram_next()
{
    return next();
}

void gram_error_at(int token)
{
    error_at(token);
}

void gram_expect(int token)
{
    expect(token);
}

as_value_t gram_expression()
{
    return expression();
}

as_node_t *gram_make_node(uint32_t type, uint32_t subop)
{
    return make_node(type, subop);
}

void gram_set_directive_hook(gram_directive_fn fn)
{
    gs.directive = fn;
}

void gram_reset()
{
    // Also puts direct_statement back as the directive hook; another hook has to be installed
    // again afterwards.
    gs = gram_t{};
    gram_opts = gram_options_t{};
}
