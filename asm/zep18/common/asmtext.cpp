// The assembly-text writer.
#include "asmtext.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "alert.h"
#include "asexpr.h"
#include "asnode.h"
#include "asops.h"
#include "assfr.h"
#include "assym.h"
#include "astokens.h"
#include "chip.h"
#include "encode.h"
#include "objout.h"

// Turns nodes, operands and expression trees back into source text. asmtext_write_program writes
// the header, then each non-empty psect node by node, then the SFR equates. For a node,
// asmtext_node collects the file, line and comment lines, instruction_text picks the layout by
// op_type, and expressions end in the recursive value_text. Mnemonics come from ops_find, the
// reverse of the lexer's lookup. The options and the last written source position are shared
// state: nodes have to be written in program order, and asmtext_reset has to come before the
// options are set, as it clears both.
asmtext_options_t asmtext_opts;

namespace {

// The C source position that asmtext_node last wrote as directives. last_file is compared as a
// pointer, so the same name at another address merely brings a repeated file line.
struct asmtext_state_t {
    const char *last_file = nullptr;
    uint64_t last_line = 0;
} ts;

// Hexadecimal output takes the value as unsigned 64 bits, so -1 comes out as $ and sixteen F
// digits, while decimal output keeps the sign. Both fit easily into the 32 bytes.
void append_number(std::string &s, int64_t x)
{
    char buf[32];
    if (asmtext_opts.hex)
        snprintf(buf, sizeof buf, "$%llX", static_cast<unsigned long long>(x));
    else
        snprintf(buf, sizeof buf, "%lld", static_cast<long long>(x));
    s += buf;
}

// Word operators carry blanks because operands are appended without a separator; otherwise low and
// x would merge into lowx. Null means that the kind is no operator, and value_text then falls back
// to a plain number.
const char *operator_text(unsigned k)
{
    switch (k) {
    case OBJ_CMPLX_LOW: return "low ";
    case OBJ_CMPLX_HI: return "high ";
    case OBJ_CMPLX_ADD: return "+";
    case OBJ_CMPLX_SUB: return "-";
    case OBJ_CMPLX_MUL: return "*";
    case OBJ_CMPLX_DIV: return "/";
    case OBJ_CMPLX_SHL: return " shl ";
    case OBJ_CMPLX_SHR: case OBJ_CMPLX_ASHR: return " shr ";
    case OBJ_CMPLX_AND: return "& ";
    case OBJ_CMPLX_OR: return "| ";
    case OBJ_CMPLX_XOR: return "^";
    case OBJ_CMPLX_CPL: return "not ";
    case OBJ_CMPLX_NEG: return "-";
    case OBJ_CMPLX_MOD: return "%";
    default: return nullptr;
    }
}

// Decides whether value_text writes operands on both sides or only the left one behind the
// operator. A binary kind added to operator_text must be added here too, or its right operand is
// dropped.
bool is_binary(unsigned k)
{
    switch (k) {
    case OBJ_CMPLX_ADD: case OBJ_CMPLX_SUB: case OBJ_CMPLX_MUL: case OBJ_CMPLX_DIV: case OBJ_CMPLX_SHL:
    case OBJ_CMPLX_SHR: case OBJ_CMPLX_AND: case OBJ_CMPLX_OR: case OBJ_CMPLX_XOR: case OBJ_CMPLX_MOD:
    case OBJ_CMPLX_ASHR:
        return true;
    default:
        return false;
    }
}

void value_text(std::string &s, const as_value_t *v, int depth);

// An operand of an operator: in parentheses unless a plain constant or a
// bare symbol.
void operand_text(std::string &s, const as_value_t *v, int depth)
{
    if (!v)
        return;
    // An equate counts as compound although it is a bare symbol, because value_text replaces it by
    // its expression: with n equated to a+1, n*2 becomes (a+1)*2.
    const bool plain = expr_is_const(v) || (v->v_rtype == OBJ_CMPLX_NAME && !v->v_offs &&
                                            !(v->v_sym && (v->v_sym->s_flags & AS_SYM_EQU)));
    if (!plain)
        s += "(";
    value_text(s, v, depth + 1);
    if (!plain)
        s += ")";
}

// Alternates between quoted runs and decimal byte values, so quotes, backslashes, control
// characters and bytes from 0x7F up never stand inside quotes. The text a"b followed by a line
// feed gives "a",34,"b",10.
void string_text(std::string &s, const char *text)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    bool first = true;
    while (*p) {
        if (!first)
            s += ",";
        first = false;
        if (*p >= 0x20 && *p < 0x7F && *p != '\\' && *p != '"') {
            s += "\"";
            while (*p >= 0x20 && *p < 0x7F && *p != '\\' && *p != '"')
                s += static_cast<char>(*p++);
            s += "\"";
        } else {
            s += std::to_string(static_cast<int>(*p++));
        }
    }
}

void value_text(std::string &s, const as_value_t *v, int depth)
{
    // The depth limit ends the recursion when equates refer to each other in a circle; what lies
    // deeper than level 200 is left out without a message.
    if (!v || depth > 200)
        return;
    const unsigned k = v->v_rtype;
    char buf[64];
    switch (k) {
    case OBJ_CMPLX_END:
        append_number(s, v->v_offs);
        return;
    case OBJ_CMPLX_NAME: {
        const as_symbol_t *sym = v->v_sym;
        // Equates are expanded in place, except one whose value is the symbol itself, which would
        // recurse and is written by name instead. With the value a*2 and an offset of 3 the result
        // is (a*2)+3.
        if (sym && (sym->s_flags & AS_SYM_EQU) && !(sym->s_value.v_rtype == OBJ_CMPLX_NAME && sym->s_value.v_sym == sym)) {
            if (v->v_offs)
                s += "(";
            value_text(s, &sym->s_value, depth + 1);
            if (v->v_offs) {
                s += ")+";
                append_number(s, v->v_offs);
            }
            return;
        }
        // an optimiser label has a number too, but its name differs from
        // the anonymous labels' "L" names
        if (sym && sym->s_name)
            s += sym->s_name;
        else if (sym && sym->s_anon)
            s += "L" + std::to_string(sym->s_anon);
        if (v->v_offs) {
            s += "+";
            append_number(s, v->v_offs);
        }
        return;
    }
    case OBJ_CMPLX_DOUBLE:
        // Seventeen significant digits are enough for a 64-bit IEEE double to read back as the
        // same value.
        snprintf(buf, sizeof buf, "%.17g", v->v_double);
        s += buf;
        return;
    case OBJ_CMPLX_TFWD:
        // References to numbered labels are the number with f for forward or b for back, so 3f
        // belongs to a later 3: as written for a TK_INTEGER node.
        s += std::to_string(static_cast<unsigned long long>(v->v_offs)) + "f";
        return;
    case OBJ_CMPLX_TBACK:
        s += std::to_string(static_cast<unsigned long long>(v->v_offs)) + "b";
        return;
    case OBJ_CMPLX_STRING:
        string_text(s, v->v_string);
        return;
    case OBJ_CMPLX_LOCCTR:
        s += "$";
        if (v->v_offs) {
            s += "+";
            append_number(s, v->v_offs);
        }
        return;
    case OBJ_CMPLX_DEFD:
        s += "defined \"";
        s += v->v_string ? v->v_string : "";
        s += "\" ";
        return;
    default:
        break;
    }
    const char *optext = operator_text(k);
    if (!optext) {
        append_number(s, v->v_offs);
        return;
    }
    // The node's own offset is added after the operation, and the parentheses enclose both: a*2
    // with offset 4 gives (a*2+4).
    if (v->v_offs)
        s += "(";
    if (is_binary(k)) {
        operand_text(s, v->v_left, depth);
        s += optext;
        operand_text(s, v->v_right, depth);
    } else {
        s += optext;
        operand_text(s, v->v_left, depth);
    }
    if (v->v_offs) {
        if (asmtext_opts.hex)
            snprintf(buf, sizeof buf, "+$%llX)", static_cast<unsigned long long>(v->v_offs));
        else
            snprintf(buf, sizeof buf, "+%lld)", static_cast<long long>(v->v_offs));
        s += buf;
    }
}

// These codes are answered without a search and agree with the names in ops_table; of the table's
// TK_NOOPND codes only that of clrwdt is left to ops_find. Null means an unknown code, for which
// ops_find has already printed a message.
const char *noopnd_name(uint32_t subop)
{
    switch (subop) {
    case 0xFF: return "reset";
    case 3: return "sleep";
    case 0: return "nop";
    case 1: return "halt";
    case 7: return "daw";
    case 0xFF00: return "nopffff";
    case 0x6AF3: return "clrw";
    case 0xF000: return "nopf000";
    case 0xFFFF: return "nop2";
    default: break;
    }
    const ops_entry_t *e = ops_find(TK_NOOPND, subop);
    return e ? e->name : nullptr;
}

// Aliases come back as the first table name with the same token and value, so fcall is written as
// call and bn as bmi. The opcode is the same, so the meaning of the text does not change.
const char *mnemonic(const as_node_t *n, uint32_t subop)
{
    if (n->op_type == TK_NOOPND)
        return noopnd_name(subop);
    const ops_entry_t *e = ops_find(n->op_type, subop);
    return e ? e->name : nullptr;
}

void mnem(std::string &s, const char *m)
{
    s += "\t";
    s += m ? m : "";
    s += "\t";
}

const char *access_suffix(const as_node_t *n)
{
    return n->n_access == TK_b ? ",b" : n->n_access == TK_c ? ",c" : "";
}

void emit_line(FILE *out, const std::string &text)
{
    if (!text.empty())
        fputs(text.c_str(), out);
}

// Appends the text of one node without the final line end, which asmtext_node adds. The result is
// false only for an op_type that has no layout here, after alert 810. True does not mean that text
// was written, as include, title and some labels give none.
bool instruction_text(std::string &s, const as_node_t *n, int mode)
{
    const bool indexed = n->n_flags & AS_NODE_INDEXED;
    const char *m;
    switch (n->op_type) {
    case TK_SUBWF: case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_SKIPF: case TK_LOGWF: case TK_INCDEC:
    case TK_ADDWF:
        mnem(s, mnemonic(n, n->n_subop));
        s += indexed ? "[" + asmtext_operand(&n->n_op1) + "]" : asmtext_operand(&n->n_op1);
        s += n->n_dest == TK_w ? ",w" : ",f";
        if (!indexed)
            s += access_suffix(n);
        return true;
    case TK_MULWF: case TK_CPFS: case TK_MOVWF: case TK_CLRF:
        mnem(s, mnemonic(n, n->n_subop));
        if (indexed)
            s += "[" + asmtext_operand(&n->n_op1) + "]";
        else
            s += asmtext_operand(&n->n_op1) + access_suffix(n);
        return true;
    case TK_BITOP: case TK_BTFSX:
        mnem(s, mnemonic(n, n->n_subop));
        s += indexed ? "[" + asmtext_operand(&n->n_op1) + "]" : asmtext_operand(&n->n_op1);
        s += "," + asmtext_operand(&n->n_op2);
        if (!indexed)
            s += access_suffix(n);
        return true;
    case TK_DB: {
        mnem(s, mnemonic(n, n->n_subop));
        bool first = true;
        for (const as_dataitem_t *d = n->n_data; d; d = d->d_next) {
            if (!first)
                s += ",";
            first = false;
            s += asmtext_value(&d->d_value);
        }
        return true;
    }
    case TK_MOVFF: case TK_MOVFFL: case TK_ADDFSR:
        mnem(s, mnemonic(n, n->n_subop));
        s += asmtext_operand(&n->n_op1) + "," + asmtext_operand(&n->n_op2);
        return true;
    case TK_LFSR:
        m = mnemonic(n, n->n_subop);
        s += "\t";
        s += m ? m : "lfsr";
        // Bits 4 and 5 of the subop hold the FSR number: 0xEE10 gives 1. ops_find masks the same
        // bits, so one table row serves every number.
        s += "\t" + std::to_string((n->n_subop >> 4) & 3) + "," + asmtext_operand(&n->n_op2);
        return true;
    case TK_MOVSF: case TK_MOVSFL:
        m = mnemonic(n, n->n_subop);
        s += std::string("\t") + (m ? m : "") + "\t[" + asmtext_operand(&n->n_op1) + "]," + asmtext_operand(&n->n_op2);
        return true;
    case TK_MOVSS:
        m = mnemonic(n, n->n_subop);
        s += std::string("\t") + (m ? m : "") + "\t[" + asmtext_operand(&n->n_op1) + "],[" +
             asmtext_operand(&n->n_op2) + "]";
        return true;
    case TK_BRA: case TK_BCOND: case TK_RCALL: case TK_ADDULNK: case TK_PUSHL: case TK_LITOP: case TK_RETLW:
    case TK_MOVLW: case TK_BANKSEL: case TK_MOVLB: case TK_SETCNT: case TK_DS: case TK_IF: case TK_ELSIF:
        // The table holds banksel with the value 0 only, so looking it up with any other subop
        // would miss.
        mnem(s, mnemonic(n, n->op_type == TK_BANKSEL ? 0 : n->n_subop));
        s += asmtext_operand(&n->n_op1);
        return true;
    case TK_CALLW: case TK_PUSHPOP: case TK_NOOPND: case TK_TRET: case TK_DBOP:
        s += "\t";
        s += mnemonic(n, n->n_subop) ? mnemonic(n, n->n_subop) : "";
        return true;
    case TK_RETURN:
        s += "\t";
        // Bit 0 stands for the f operand and is not part of the table value: 0x13 is looked up as
        // 0x12 and written as return with f.
        s += mnemonic(n, n->n_subop & ~1u) ? mnemonic(n, n->n_subop & ~1u) : "";
        if (n->n_subop & 1)
            s += "\tf";
        return true;
    case TK_CALL:
        // Bit 0x100 marks the f form and has to be removed here, because ops_find does not mask it
        // for TK_CALL: 0xED00 is looked up as 0xEC00, found as call, and then gets ,f.
        mnem(s, mnemonic(n, n->n_subop & ~0x100u));
        s += asmtext_operand(&n->n_op1);
        if (n->n_subop & 0x100)
            s += ",f";
        return true;
    case TK_GOTO:
        s += "\tgoto\t" + asmtext_operand(&n->n_op1);
        return true;
    case TK_TBL: {
        static const char *const modes[] = {"\t*", "\t*+", "\t*-", "\t+*"};
        s += "\t";
        s += mnemonic(n, n->n_subop & ~3u) ? mnemonic(n, n->n_subop & ~3u) : "";
        // The low two bits choose the pointer mode and the rest the mnemonic: 0x0009 is tblrd with
        // *+, 0x000F is tblwt with +*.
        s += modes[n->n_subop & 3];
        return true;
    }
    case TK_TRAP:
        s += "\ttrap";
        return true;
    case TK_ELSE: case TK_ENDIF:
        s += std::string("\t") + (n->op_type == TK_ELSE ? "else" : "endif");
        return true;
    case TK_DABS:
        s += "\tdabs\t";
        return true;
    case TK_EQU: case TK_SET: {
        // the directive names its symbol in operand 1 and keeps the expression in operand 2
        const as_symbol_t *sym = n->n_op1.o_value.v_sym ? n->n_op1.o_value.v_sym : n->n_sym;
        const char *name = sym && sym->s_name ? sym->s_name : "";
        const char *word = n->op_type == TK_EQU ? "equ" : "set";
        char buf[64];
        // Names of up to 15 characters are padded so that the directives line up, which puts at
        // most 20 characters into buf. Longer names bypass the buffer and get a single blank.
        if (strlen(name) > 15)
            s += std::string(name) + " " + word + "\t";
        else {
            snprintf(buf, sizeof buf, "%-15s %s\t", name, word);
            s += buf;
        }
        // asmtext_operand returns nothing for kind 0, so an operand without a kind is written
        // straight from its value.
        s += n->n_op2.o_kind ? asmtext_operand(&n->n_op2) : asmtext_value(&n->n_op2.o_value);
        return true;
    }
    case TK_MESSG: {
        static const char *const words[] = {"messg", "error", "warn"};
        s += std::string("\t") + words[n->n_subop < 3 ? n->n_subop : 0] + " \"" + (node_text(n) ? node_text(n) : "") + "\"";
        return true;
    }
    case TK_ORG:
        s += "\torg\t" + std::to_string(static_cast<unsigned long long>(n->n_arg));
        return true;
    case TK_ALIGN:
        s += "\talign\t" + std::to_string(static_cast<long long>(n->n_arg));
        return true;
    case TK_INTEGER:
        s += std::to_string(static_cast<unsigned long long>(n->n_labnum)) + ":";
        return true;
    case TK_ENDM: case TK_INCLUDE: case TK_TITLE: case TK_SUBTITLE:
        return true;
    case TK_NAME: {
        const as_symbol_t *sym = n->n_sym;
        if (!sym)
            return true;
        // In assembly output a label with a use count of exactly 1 is left out, while one with
        // count 0 is still written; the other modes write both.
        if (mode == ASMTEXT_OUTPUT && sym->s_uses == 1)
            return true;
        if (sym->s_name)
            s += std::string(sym->s_name) + ":";
        else
            s += "L" + std::to_string(sym->s_anon) + ":";
        if (mode == ASMTEXT_TRACE)
            s += "\t\t;refcnt " + std::to_string(sym->s_uses);
        if (mode == ASMTEXT_BARE)
            return true;
        if (sym->s_flags & AS_SYM_GLOBAL) {
            // The directive takes its number from the node after the label. At the end of the list
            // the next node has op_type 0, so the label's own number is used.
            const as_node_t *next = n->n_next && n->n_next->op_type ? n->n_next : n;
            s += "\n\tcallstack " + std::to_string(next->n_callstack);
        }
        return true;
    }
    default:
        alert(810, as_token_name(n->op_type) ? as_token_name(n->op_type) : "?");
        return false;
    }
}

void comment_lines(const char *line, void *ctx)
{
    std::string *s = static_cast<std::string *>(ctx);
    *s += line;
    *s += "\n";
}

} // namespace

const char *asmtext_sfr_name(uint64_t address)
{
    return sfr_nameAt(address);
}

std::string asmtext_value(const as_value_t *v)
{
    std::string s;
    value_text(s, v, 0);
    return s;
}

std::string asmtext_operand(const as_operand_t *o)
{
    switch (o->o_kind & 0xFF) {
    case 0:
        return "";
    case AS_OPND_LITERAL: case AS_OPND_CODE: case AS_OPND_BIT:
        return asmtext_value(&o->o_value);
    case AS_OPND_FILE:
        // Only a constant can be looked up as an address, and a negative one would become a huge
        // address in the cast. Where no SFR has the address, the number itself is written.
        if (expr_is_const(&o->o_value) && o->o_value.v_offs >= 0)
            if (const char *name = asmtext_sfr_name(static_cast<uint64_t>(o->o_value.v_offs)))
                return name;
        return asmtext_value(&o->o_value);
    default:
        alert(809, static_cast<int>(o->o_kind));
        return "";
    }
}

std::string asmtext_node(const as_node_t *n, int mode, size_t *instr_at)
{
    std::string s;
    if (mode == ASMTEXT_OUTPUT && !asmtext_opts.listing) {
        if (n->n_cfile && n->n_cfile != ts.last_file) {
            s += "\tfile\t\"" + std::string(n->n_cfile) + "\"\n";
            ts.last_file = n->n_cfile;
            if (n->n_cline)
                s += "\tline\t" + std::to_string(static_cast<unsigned long long>(n->n_cline)) + "\n";
            ts.last_line = n->n_cline;
        } else if (n->n_cline && n->n_cline != ts.last_line) {
            s += "\tline\t" + std::to_string(static_cast<unsigned long long>(n->n_cline)) + "\n";
            ts.last_line = n->n_cline;
        }
    }
    if (n->op_type != TK_NAME && mode != ASMTEXT_BARE)
        node_for_each_comment(n, comment_lines, &s);
    // Marks where the node's own text starts. The mark also tells below whether the node wrote
    // anything, since a trailing comment is added only behind such text.
    const size_t before = s.size();
    if (instr_at)
        *instr_at = before;
    instruction_text(s, n, mode);
    if (s.size() > before && node_comment(n) && *node_comment(n) && mode != ASMTEXT_BARE) {
        s += "\t";
        s += node_comment(n);
    }
    // One line end closes the text unless it already ends in one. A node without any text returns
    // an empty string, which emit_line drops, so no blank line appears.
    if (!s.empty() && s.back() != '\n')
        s += "\n";
    return s;
}

void asmtext_write_psect(FILE *out, as_symbol_t *ps, int mode)
{
    if (ps->s_psect.p_comments)
        for (const char *c : *ps->s_psect.p_comments)
            fprintf(out, "%s\n", c);
    // The name is enough here because asmtext_program_header has already declared the psect with
    // its flags. Nodes of an unnamed psect or of __absolute__ follow without a directive.
    if (ps->s_name && *ps->s_name && strcmp(ps->s_name, "__absolute__") != 0)
        fprintf(out, "\n\tpsect\t%s\n", ps->s_name);
    for (const as_node_t *n = ps->s_psect.p_list->pl_head.n_next; n && n->op_type; n = n->n_next) {
        if (n->n_flags & AS_NODE_NOASM)
            continue;
        as_model.cur_file = n->n_file;
        as_model.cur_line = n->n_line;
        emit_line(out, asmtext_node(n, mode));
    }
}

std::string asmtext_program_header()
{
    std::string out;
    char buf[64];
    chip_info_t *dev = as_device();
    out += std::string("\tprocessor\t") + (dev ? dev->c_name : "none") + "\n";
    if (asmtext_opts.form_length)
        out += "\tpagelength " + std::to_string(static_cast<long long>(asmtext_opts.form_length)) + "\n";
    if (asmtext_opts.page_width)
        out += "\tpagewidth " + std::to_string(static_cast<int>(asmtext_opts.page_width)) + "\n";
    for (as_psectlist_t *pl : as_model.psects) {
        const as_symbol_t *ps = pl->pl_psect;
        if (!ps->s_name || strcmp(ps->s_name, "__absolute__") == 0)
            continue;
        const uint64_t f = ps->s_flags;
        const as_psect_t &p = ps->s_psect;
        std::string s = "\tpsect\t" + std::string(ps->s_name) + ((f & AS_SYM_GLOBAL) ? ",global" : ",local");
        if (f & AS_SYM_NOTE) s += ",note";
        if (f & AS_SYM_ABS) s += ",abs";
        if (f & AS_SYM_OVRLD) s += ",ovrld";
        if (f & AS_SYM_BIT) s += ",bit";
        if (f & AS_SYM_COMMON) s += ",common";
        if (p.p_size) s += ",size=" + std::to_string(static_cast<unsigned long long>(p.p_size));
        if (p.p_reloc) s += ",reloc=" + std::to_string(static_cast<unsigned long long>(p.p_reloc));
        if (p.p_class && p.p_class->s_name) s += ",class=" + std::string(p.p_class->s_name);
        if (p.p_with && p.p_with->s_name) s += ",with=" + std::string(p.p_with->s_name);
        // The space is written even when it is 0, unlike the other numeric options, which are left
        // out at 0.
        s += ",space=" + std::to_string(p.p_space);
        if (p.p_delta) s += ",delta=" + std::to_string(p.p_delta);
        if (p.p_lowdata) s += ",lowdata";
        if (p.p_noexec) s += ",noexec";
        if (p.p_keep) s += ",keep";
        if (p.p_inline) s += ",inline";
        if (p.p_group) s += ",group=" + std::to_string(p.p_group);
        if (p.p_optim & AS_POPT_MINZOR) s += ",minzor";
        if (p.p_optim & AS_POPT_CODECOV) s += ",codecov";
        if (p.p_optim & AS_POPT_GIVEN) {
            std::string words;
            static const struct {
                uint32_t bit;
                const char *word;
            } optim[] = {{AS_POPT_INLINE, "inline:"}, {AS_POPT_PA, "pa:"}, {AS_POPT_JUMP, "jump:"},
                         {AS_POPT_PEEP, "peep:"}, {AS_POPT_REMOVE, "remove:"}, {AS_POPT_CODECOV, "codecov:"}};
            // Each word ends in a colon and the last colon is cut off, so the inline and peep bits
            // give inline:peep. The words follow the order of this array, not that of the source.
            for (const auto &o : optim)
                if (p.p_optim & o.bit)
                    words += o.word;
            if (!words.empty())
                words.pop_back();
            s += ",optim=" + words;
        }
        out += s + "\n";
    }
    for (const as_dabs_t &d : dabs_list()) {
        snprintf(buf, sizeof buf, "\tdabs\t%d,0x%lX,%ld", d.d_space, static_cast<unsigned long>(d.d_addr),
                 static_cast<long>(d.d_size));
        out += buf;
        if (d.d_name && *d.d_name)
            out += std::string(",") + d.d_name;
        out += "\n";
    }
    return out;
}

std::string asmtext_sfr_equates()
{
    // the registers' names, so that the text assembles again
    std::string out;
    char buf[64];
    // Kinds without a name are skipped. The equates define register names such as asmtext_operand
    // writes in place of addresses.
    for (uint32_t kind = SFR_TOSU; kind <= SFR_STATUS; kind++)
        if (const char *name = sfr_kindName(kind)) {
            snprintf(buf, sizeof buf, "\tequ\t0x%llX\n", static_cast<unsigned long long>(sfr_kindAddr(kind)));
            out += std::string(name) + buf;
        }
    return out;
}

void asmtext_write_program(FILE *out)
{
    fputs(asmtext_program_header().c_str(), out);
    // A list is empty when its head links straight to its own end node; such a psect appears in
    // the header only.
    for (as_psectlist_t *pl : as_model.psects)
        if (pl->pl_head.n_next != &pl->pl_end)
            asmtext_write_psect(out, pl->pl_psect, ASMTEXT_OUTPUT);
    fputs(asmtext_sfr_equates().c_str(), out);
}

void asmtext_write_function_info(FILE *out)
{
    const std::vector<as_symbol_t *> &syms = sym_sort_all();
    // Uses of an alias count as uses of its target: an equate used twice adds 2 to the symbol it
    // names. The counts change in place, so a second call would add them again, and a label
    // written later can appear because its count is no longer 1.
    for (as_symbol_t *s : syms)
        if ((s->s_flags & AS_SYM_EQU) && s->s_value.v_rtype == OBJ_CMPLX_NAME && s->s_value.v_sym &&
            s->s_value.v_sym != s)
            s->s_value.v_sym->s_uses = static_cast<uint16_t>(s->s_value.v_sym->s_uses + s->s_uses);
    for (as_symbol_t *s : syms) {
        const uint64_t f = s->s_flags;
        if (f & (AS_SYM_NAMESPACE | AS_SYM_MACRO | AS_SYM_MACROPARAM))
            continue;
        std::string t;
        bool declared = false;
        // Global wins over local, and an unused local is not declared. An extern is declared even
        // when unused, but then gets none of the further lines unless it is global too.
        if (s->s_uses && (f & AS_SYM_LOCAL) && !(f & AS_SYM_GLOBAL)) {
            t += "\tlocal\t" + std::string(s->s_name) + "\n";
            declared = true;
        } else if (f & (AS_SYM_GLOBAL | AS_SYM_EXTERN)) {
            t += "\tglobal\t" + std::string(s->s_name) + "\n";
            declared = true;
        }
        if (declared && (s->s_uses || (f & AS_SYM_GLOBAL))) {
            const as_fninfo_t *fi = s->s_fninfo;
            if (fi && (f & AS_SYM_SIGNAT))
                t += "\tsignat\t" + std::string(s->s_name) + "," + std::to_string(fi->fi_signat) + "\n";
            if (fi && (fi->fi_locals || fi->fi_argsize))
                t += "\tFNSIZE\t" + std::string(s->s_name) + "," + std::to_string(fi->fi_locals) + "," +
                     std::to_string(fi->fi_argsize) + "\n";
            if (f & AS_SYM_EQU)
                t += std::string(s->s_name) + "\tequ\t" + asmtext_value(&s->s_value) + "\n";
            if (f & AS_SYM_FNADDR)
                t += "\tFNADDR\t" + std::string(s->s_name) + "\n";
            if (f & AS_SYM_FNROOT)
                t += "\tFNROOT\t" + std::string(s->s_name) + "\n";
            if (fi) {
                for (const as_symbol_t *c : fi->fi_calls)
                    t += "\tFNCALL\t" + std::string(s->s_name) + "," + c->s_name + "\n";
                for (const as_symbol_t *c : fi->fi_args)
                    t += "\tFNARG\t" + std::string(s->s_name) + "," + c->s_name + "\n";
                for (const as_symbol_t *c : fi->fi_breaks)
                    t += "\tFNBREAK\t" + std::string(s->s_name) + "," + c->s_name + "\n";
                // The signature is stored signed; the step through uint16_t writes -1 as 65535
                // instead of widening the sign to 64 bits.
                for (int16_t sig : fi->fi_indir)
                    t += "\tFNINDIR\t" + std::string(s->s_name) + "," +
                         std::to_string(static_cast<unsigned long long>(static_cast<uint16_t>(sig))) + "\n";
            }
        }
        fputs(t.c_str(), out);
    }
}

void asmtext_reset()
{
    ts = asmtext_state_t{};
    asmtext_opts = asmtext_options_t{};
}
