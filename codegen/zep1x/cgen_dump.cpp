// A readable decoding of a table set: what cgen-gen --dump prints, and what
// tests compare between the generator and the compiled tables.
#include <cinttypes>
#include <set>

#include "trees.h"

#include "cgen_format.h"

namespace {

// A null prints as a bare dash and an empty string as two quotes, so the two stay distinct in the
// output.
void text(FILE *out, const char *s)
{
    if (!s) {
        fputs("-", out);
        return;
    }
    fputc('"', out);
    for (; *s; s++) {
        // Through the unsigned type a byte of 0x80 or more stays positive; as a negative int it
        // would fall under 0x20 and print as a long octal number.
        const unsigned char c = static_cast<unsigned char>(*s);
        switch (c) {
        case '\n': fputs("\\n", out); break;
        case '\r': fputs("\\r", out); break;
        case '\t': fputs("\\t", out); break;
        case '\b': fputs("\\b", out); break;
        case '"': fputs("\\\"", out); break;
        case '\\': fputs("\\\\", out); break;
        default:
            if (c < 0x20 || c >= 0x7f)
                fprintf(out, "\\%03o", c);
            else
                fputc(c, out);
        }
    }
    fputc('"', out);
}

void pred(FILE *out, const cgen_tables_t *t, uint32_t code)
{
    fputc(' ', out);
    if (code & CGEN_PRED_NEG)
        fputc('!', out);
    if (code & CGEN_PRED_LEFT)
        fputs("L:", out);
    if (code & CGEN_PRED_RIGHT)
        fputs("R:", out);
    // The number is what the three flag bits leave: 0x6005 prints as !L: and then predicate 5.
    // Number 0 and numbers past the name table come out in decimal.
    const uint32_t n = code & CGEN_PRED_NUM;
    if (n >= 1 && n <= CGEN_NPREDS && t->predNames)
        fputs(t->predNames[n], out);
    else
        fprintf(out, "%u", n);
}

} // namespace

void cgen_dump(const cgen_tables_t *t, FILE *out)
{
    for (uint32_t k = 1; k < t->patternCount; k++) {
        const cgen_pattern_t &p = t->patterns[k];
        fprintf(out, "record %u: op %u", k, p.op);
        if (p.op < CGEN_NOPS)
            fprintf(out, " \"%s\"", lex_opspell[p.op]);
        fprintf(out, " left %u right %u mode 0x%x pred", p.leftState, p.rightState, p.modeMask);
        if (!p.pred[0])
            fputs(" -", out);
        // Three codes fill the array with no ending 0, so the count has to stop the loop too.
        for (uint32_t i = 0; i < 3 && p.pred[i]; i++)
            pred(out, t, p.pred[i]);
        fprintf(out, " result %u isreg %u scratch %u leftreg %u rightreg %u clobber 0x%04" PRIx64,
                p.resultReg, p.resultIsReg, p.scratchReg, p.leftReg, p.rightReg, p.clobberMask);
        fprintf(out, " lo %" PRId64 " hi %" PRId64 " flags 0x%" PRIx64 " code ", p.constLo, p.constHi,
                p.flags);
        text(out, p.codeTemplate);
        fputs(" post ", out);
        text(out, p.postTemplate);
        fprintf(out, " values %u", p.valueCount);
        for (uint32_t i = 0; i < p.valueCount; i++) {
            fputc(' ', out);
            text(out, cgen_valueTemplate(&p, i));
        }
        fputc('\n', out);
    }
    // Several slots may lead to one list; the set keeps each start once and in ascending order.
    std::set<int> lists;
    for (uint32_t slot = 0; slot < CGEN_NSLOTS; slot++) {
        const cgen_trans_t &s = t->transitions[slot];
        if (!s.next)
            continue;
        // The field is unsigned, and only the cast brings back the sign. A negative value names a
        // single pattern, which has no list to print.
        const int next = static_cast<int16_t>(s.next);
        fprintf(out, "slot %u: state %d op %d next %d\n", slot, s.state, s.op, next);
        if (next > 0)
            lists.insert(next);
    }
    for (int start : lists) {
        fprintf(out, "list %d:", start);
        // A negative entry is the list's last candidate and is printed before the loop stops: 5 9
        // -12 stands for patterns 5, 9 and 12.
        for (uint32_t i = static_cast<uint32_t>(start); i < t->candCount; i++) {
            fprintf(out, " %d", t->stateCands[i]);
            if (t->stateCands[i] < 0)
                break;
        }
        fputc('\n', out);
    }
}
