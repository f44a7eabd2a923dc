// The legacy dump: every record of an object file printed by a printer of
// its own, straight from the record bytes. Every field is read within the
// record; a field that does not fit ends that record's output.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "dump.h"
#include "objformat.h"

namespace {

// Prints an object file record by record from one shared buffer. legacy_walk loads a record,
// prints its heading and calls the printer that legacy_table holds for its type. Printers fetch
// fields through u8, ord16, ord32 and name, which throw cut_t at the record's end; the walk
// catches it and goes on with the next record. An IDENT record sets the byte orders and version
// that later records are read with, so the result depends on record order. Expressions are first
// collected on a stack and then printed from its top down.
uint8_t rec[OBJ_REC_MAX_DATA];
// The number of valid bytes in rec. Bytes beyond it may be left over from an earlier record, so
// bounds are tested against this and not against the buffer's size.
uint16_t recLength;
uint8_t recType;
// Numbers the records in the headings; it has 16 bits and starts again at 0 after 65535.
uint16_t counter;
// Entry k is the offset of the byte with weight 256 to the power k, so {0, 1} is little-endian and
// {1, 0} big-endian.
uint8_t order16[2] = {0, 1};
uint8_t order32[4] = {0, 1, 2, 3};
uint8_t major, minor;
bool lineOpen; // the last text written did not end a line

void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
void out(const char *format, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n <= 0)
        return;
    fputs(buf, dump_out);
    // vsnprintf returns the untruncated length. For a text of 1500 characters len becomes 1023,
    // and buf[1022] is the last character really written.
    const size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    lineOpen = buf[len - 1] != '\n';
}

// Signed bytes widened, as the byte fields print.
int sbyte(size_t at)
{
    // Makes no bounds check, so callers must first prove that the byte is in the record. 0xFF
    // gives -1, which prints as FFFFFFFF where a caller casts it to unsigned.
    return static_cast<int8_t>(rec[at]);
}

struct cut_t {}; // a field past the record's end

bool fits(size_t at, size_t n)
{
    // Written as a subtraction so that a huge at or n cannot wrap round. With recLength 10, at 8
    // and n 3, the test is 3 <= 2 and fails.
    return at <= recLength && n <= recLength - at;
}

uint8_t u8(size_t at)
{
    if (!fits(at, 1))
        throw cut_t();
    return rec[at];
}

uint32_t ord(size_t at, const uint8_t *order, unsigned n)
{
    uint32_t v = 0;
    for (unsigned k = 0; k < n; k++) {
        // The offsets come from an IDENT record and can be as large as 255, so each byte is
        // checked by itself. With order {1, 0} the bytes 12 34 give 0x34 | 0x12 << 8 = 0x1234.
        const size_t p = at + order[k];
        if (!fits(p, 1))
            throw cut_t();
        v |= static_cast<uint32_t>(rec[p]) << (8 * k);
    }
    return v;
}

uint32_t ord32(size_t at)
{
    return ord(at, order32, 4);
}

uint32_t ord16(size_t at)
{
    return ord(at, order16, 2);
}

// A NUL-terminated name at at; next is set behind its NUL.
const char *name(size_t at, size_t *next = nullptr)
{
    if (!fits(at, 1))
        throw cut_t();
    // The search stops at recLength, so a name without its NUL counts as cut. The pointer returned
    // leads into rec and holds only until the next record is read.
    const void *nul = memchr(rec + at, 0, recLength - at);
    if (!nul)
        throw cut_t();
    if (next)
        *next = static_cast<size_t>(static_cast<const uint8_t *>(nul) - rec) + 1;
    return reinterpret_cast<const char *>(rec + at);
}

const char *psectName(const char *n)
{
    return *n ? n : "(abs)";
}

const char *const typeNames[] = {"", "STACK", "COMM", "REG", "LINENO", "FILNAM", "EXTERN", "LOCAL", "REDIRECT"};

void flagNames(uint32_t flags)
{
    static const char *const names[] = {"GLOBAL", "PURE", "OVRLD", "ABS", "BIGSEG", "BASEPAGE", "BITSEG", "INPAGE",
                                        "NOTE"};
    // The low four bits are not flags here, so names start at bit 4: 0x30 prints GLOBAL and PURE.
    // An unnamed bit is shown counted from bit 4, so bit 13 appears as 0x200.
    for (unsigned i = 0; i + 4 < 32; i++) {
        if (!(flags >> (4 + i) & 1))
            continue;
        if (i < sizeof names / sizeof names[0])
            out("\t%s", names[i]);
        else
            out("\tUNKNOWN(0x%X)", 1u << i);
    }
}

// --- expressions ----------------------------------------------------------

struct element_t {
    std::string text;
    uint8_t op;
};
// Also bounds the recursion of operand and infix, since each level moves to a lower element.
enum { STACK_MAX = 256 };
std::vector<element_t> stack;

// Indexed by opcode. Several operators share a spelling: 5 is the binary minus and 14 the unary
// one.
const char *const operators[24] = {"",   "low", "high", "RC_VAL", "+",           "-", "*",  "/",
                                   "<<", ">>",  "&",    "|",      "^",           "~", "-",  "bit",
                                   "Bad RC type", "%", ">=",  "Key:", "Defined:", "arm8r", "ashr", "abs"};

bool isBinary(uint8_t op)
{
    return (op >= 4 && op <= 12) || op == 17 || op == 18 || op == 22;
}

bool isUnary(uint8_t op)
{
    return op == 1 || op == 2 || op == 13 || op == 14 || op == 21 || op == 23;
}

void push(std::string text, uint8_t op)
{
    // Elements past the stack's room are read and dropped.
    if (stack.size() < STACK_MAX)
        stack.push_back({std::move(text), op});
}

int infix(int i);

// An operand: in parentheses when it is itself an operation.
int operand(int i)
{
    // Must come before the stack access below; a missing operand is left to infix, which reports
    // it.
    if (i < 0)
        return infix(i);
    const uint8_t op = stack[static_cast<size_t>(i)].op;
    // Constants and opcodes from 16 up go without parentheses; that covers names, but also
    // operators such as 17 and 18.
    const bool paren = op < 16 && op != 3;
    if (paren)
        out("(");
    const int next = infix(i);
    if (paren)
        out(")");
    return next;
}

// Prints the sub-expression whose top is element i; the index below it.
int infix(int i)
{
    if (i < 0) {
        out("idx < 0\n");
        return -1;
    }
    const element_t &e = stack[static_cast<size_t>(i)];
    if (isBinary(e.op)) {
        // The element nearest the top is printed on the left: a, 0x7, + comes out as 0x7 + a. The
        // returned index shows where the other operand's top lies, however long the first one was.
        int next = operand(i - 1);
        out(" %s ", e.text.c_str());
        return operand(next);
    }
    if (isUnary(e.op)) {
        out("%s ", e.text.c_str());
        return operand(i - 1);
    }
    // The one operator with three operands, each starting where the one before it stopped.
    if (e.op == 15) {
        out("bitf(");
        int next = operand(i - 1);
        out(",");
        next = operand(next);
        out(",");
        next = operand(next);
        out(")");
        return next;
    }
    if (e.op == 80 || e.op == 96)
        out("REL %s", e.text.c_str());
    else if (e.op == 144 || e.op == 160)
        out("SEG %s", e.text.c_str());
    else
        out("%s", e.text.c_str());
    return i - 1;
}

// The expression from at; the position behind the byte that ends it.
size_t expression(size_t at)
{
    stack.clear();
    for (;;) {
        const uint8_t op = u8(at++);
        switch (op) {
        // The normal end of an expression. With nothing on the stack only the tabs and the line
        // end are printed.
        case 0:
            out("\t\t");
            if (!stack.empty())
                infix(static_cast<int>(stack.size()) - 1);
            out("\n");
            return at;
        case 3: {
            char buf[16];
            snprintf(buf, sizeof buf, "0x%lX", static_cast<unsigned long>(ord32(at)));
            at += 4;
            push(buf, op);
            break;
        }
        case 16:
        case 32:
        case 80:
        case 96:
        case 144:
        case 160:
            push(name(at, &at), op);
            break;
        // A key is printed at once and not pushed, so it stands on its own line ahead of the
        // expression it came with.
        case 19:
            out("\t\t\tKey: %s\n", name(at, &at));
            break;
        case 20:
            push(std::string("Defined(\"") + name(at, &at) + "\")", op);
            break;
        // This operator is also an end mark: the expression is printed and no 0 byte is expected,
        // so the next byte already belongs to whatever follows.
        case 18:
            push(">=", op);
            out("\t\t");
            infix(static_cast<int>(stack.size()) - 1);
            out("\n");
            return at;
        default:
            if (op < 24 && op != 16 && op != 19 && op != 20)
                push(operators[op], op);
            else
                push("????", op);
            break;
        }
    }
}

// --- printers ---------------------------------------------------------------

void legacy_text()
{
    size_t data;
    const char *psect = nullptr;
    // The cut is caught here so that an unfinished psect name raises alert 383 rather than just
    // ending the record's output. The code below uses psect and data unchecked, so that alert must
    // not return.
    try {
        psect = name(4, &data);
    } catch (cut_t &) {
    }
    if (!psect || recLength < strlen(psect) + 5)
        alert(383, recLength);
    const uint32_t address = ord32(0);
    // The 5 covers the four address bytes and the name's NUL. A 9-byte record with psect p
    // therefore holds 9 - 5 - 1 = 3 data bytes.
    const size_t count = recLength - 5 - strlen(psect);
    out("\t\t%s\t0x%lX\t0x%X\n", psectName(psect), static_cast<unsigned long>(address), static_cast<unsigned>(count));
    for (size_t row = 0; row < count; row += 16) {
        const size_t n = count - row < 16 ? count - row : 16;
        out("\t%6X:", static_cast<unsigned>(row));
        for (size_t k = 0; k < n; k++)
            out(" %02X", rec[data + row + k]);
        if (dump_verbose) {
            // Three blanks for each missing byte keep the character column aligned on a short last
            // row.
            for (size_t k = n; k < 16; k++)
                out("   ");
            out("\t");
            for (size_t k = 0; k < n; k++) {
                const uint8_t c = rec[data + row + k];
                out("%c", c >= 0x20 && c < 0x7F ? c : '.');
            }
        }
        out("\n");
    }
}

void legacy_psect()
{
    const uint32_t flags = ord16(0);
    out("\t\t%s", psectName(name(2)));
    flagNames(flags);
    out("\n");
}

void legacy_reloc()
{
    static const char *const kinds[] = {"RABS",         "RPSECT",         "RNAME",         "COMPLEX",
                                        "RRABS",        "RRPSECT",        "RRNAME",        "RCOMPLEX",
                                        "RSABS",        "RSPSECT",        "RSNAME",        "Unknown",
                                        "RELBITS RABS", "RELBITS RPSECT", "RELBITS RNAME", "RELBITS COMPLEX"};
    for (size_t at = 0; at < recLength;) {
        const uint32_t offset = ord16(at);
        const uint8_t ts = u8(at + 2);
        // The high half of the byte is the kind and the low half the size: 0x31 is kind 3,
        // COMPLEX, with size 1.
        const unsigned kind = ts >> 4, size = ts & 15;
        // These kinds carry an expression and the others a name. Either way at ends up behind the
        // entry, where the next one starts.
        if (kind == 3 || kind == 7 || kind == 15) {
            out("\t\t0x%X\t%s\t\t%d\n", offset, kinds[kind], size);
            at = expression(at + 3);
        } else {
            size_t next;
            const char *n = name(at + 3, &next);
            out("\t\t0x%X\t%s\t%s\t%d\n", offset, kinds[kind], n, size);
            at = next;
        }
    }
}

// Serves both symbol records: psectAt is 6 bytes into a SYM entry and 8 into an XSYM entry, whose
// two extra bytes are the number printed before the colon.
void symbol(size_t at, size_t psectAt, size_t *next, bool extended)
{
    const uint32_t value = ord32(at);
    const uint32_t flags = ord16(at + 4);
    size_t symAt;
    const char *psect = name(psectAt, &symAt);
    const char *sym = name(symAt, next);
    // An unnamed psect reads as (abs) only when bits 1 and 2 of the flags are both clear.
    const char *shown = *psect ? psect : (flags & 6) ? "" : "(abs)";
    if (extended) {
        out("\t\t%s\t%s\t%X:%lX", sym, shown, ord16(at + 6), static_cast<unsigned long>(value));
    } else {
        out("\t\t%s\t%s\t%lX", sym, shown, static_cast<unsigned long>(value));
        // Compares the whole flag word, so 6 alone ends the line here, while 22 (16 | 6) goes on
        // to print GLOBAL and EXTERN.
        if (flags == 6) {
            out("\tLOCAL UNDEFINED\n");
            return;
        }
    }
    if (flags & 16)
        out("\tGLOBAL");
    const unsigned type = flags & 15;
    if (type <= 8)
        out("\t%s\n", typeNames[type]);
    else
        out(extended ? "\tUNKWN(%d)\n" : "\tUNKNOWN(%d)\n", type);
}

void legacy_sym()
{
    for (size_t at = 0; at < recLength;)
        symbol(at, at + 6, &at, false);
}

void legacy_xsym()
{
    for (size_t at = 0; at < recLength;)
        symbol(at, at + 8, &at, true);
}

void legacy_start()
{
    const uint32_t value = ord32(0);
    out("\t\t%s\t%lu\n", psectName(name(4)), static_cast<unsigned long>(value));
}

void legacy_end()
{
    out("\n");
}

void legacy_ident()
{
    major = minor = 0;
    size_t next;
    const char *machine = name(6, &next);
    uint8_t o32[4], o16[2];
    for (unsigned k = 0; k < 4; k++)
        o32[k] = u8(k);
    for (unsigned k = 0; k < 2; k++)
        o16[k] = u8(4 + k);
    // next is strlen(machine) + 7, so both version bytes lie inside the record only when its
    // length exceeds strlen(machine) + 8. Without them the version stays 0.0.
    if (recLength > strlen(machine) + 8) {
        major = rec[next];
        minor = rec[next + 1];
        out("\t\tObject code version\t= %d.%d\n", major, minor);
    }
    out("\t\tMachine\t\t\t= %s\n", machine);
    out("\t\t32 bit order\t\t= %d %d %d %d\n", sbyte(0), sbyte(1), sbyte(2), sbyte(3));
    out("\t\t16 bit order\t\t= %d %d\n", sbyte(4), sbyte(5));
    // The orders change only after every field has been read, so a record cut short leaves the
    // previous orders in force.
    memcpy(order32, o32, sizeof o32);
    memcpy(order16, o16, sizeof o16);
}

void legacy_xpsect()
{
    const uint32_t size = ord32(0), reloc = ord16(4), selector = ord16(6);
    // Reaching byte 11 also proves bytes 8 and 9, which sbyte reads below without a check.
    const uint8_t type = u8(11);
    size_t classAt;
    out("\t\t%s", psectName(name(12, &classAt)));
    if (size)
        out("\tsize=%lu", static_cast<unsigned long>(size));
    if (reloc)
        out("\treloc=%u", reloc);
    const unsigned M = major, m = minor;
    if (M >= 1 && selector)
        out("\tsel=0x%X", selector);
    // The version decides which fields are shown: 2.0 prints no type but 2.1 does, and 3.3 prints
    // the space but not yet the delta.
    if (type && (M >= 3 || ((M == 1 || M == 2) && m >= 1)))
        out(" type = %2.2X", static_cast<unsigned>(sbyte(11)));
    if (M >= 4 || (M == 3 && m >= 3))
        out(" space = %2.2X", static_cast<unsigned>(sbyte(8)));
    if (M >= 4 || (M == 3 && m >= 4))
        out(" delta = %2.2X", static_cast<unsigned>(sbyte(9)));
    // Starting at the record's end means that without a class name no with name is looked for
    // either.
    size_t withAt = recLength;
    if (classAt < recLength) {
        const char *cls = name(classAt, &withAt);
        if (*cls)
            out(" class=%s", cls);
    }
    if ((M >= 4 || (M == 3 && m >= 5)) && withAt < recLength) {
        const char *with = name(withAt);
        if (*with)
            out(" with=%s", with);
    }
    out("\n");
}

void legacy_segment()
{
    for (size_t at = 0; at < recLength;) {
        // All numbers are read before name moves at to the next entry. The second is printed ahead
        // of the first: 1, 2, 3, 4 with the name s gives s 2 1 3 4.
        const uint32_t a = ord32(at), b = ord32(at + 4), c = ord16(at + 8), d = ord32(at + 12);
        out("\t\t%s\t", name(at + 16, &at));
        out("%lX\t%lX\t%X\t%lX\n", static_cast<unsigned long>(b), static_cast<unsigned long>(a), c,
            static_cast<unsigned long>(d));
    }
}

void legacy_signat()
{
    for (size_t at = 0; at < recLength;) {
        const uint32_t signature = ord16(at);
        out("\t\t%s\t%u\n", name(at + 2, &at), signature);
    }
}

void legacy_fninfo()
{
    static const char *const kinds[] = {"",       "FNCALL", "FNARG",    "FNINDIR",  "FNADDR",
                                        "FNSIZE", "FNROOT", "FNINDARG", "FNSIGARG", "FNBREAK"};
    for (size_t at = 0; at < recLength;) {
        const uint8_t kind = u8(at);
        out("\t\t");
        switch (kind) {
        case 1:
        case 2:
        case 9: {
            const char *first = name(at + 1, &at);
            // The two names need separate calls: both calls to name use and move at, and the
            // arguments of one call have no fixed order of evaluation.
            out("%s\t%s -> ", kinds[kind], first);
            out("%s\n", name(at, &at));
            break;
        }
        case 3:
        case 7: {
            const char *n = name(at + 1, &at);
            out("%s\t%s -> ", kinds[kind], n);
            out("%d\n", static_cast<int>(ord16(at)));
            at += 2;
            break;
        }
        case 4:
        case 6:
            out("%s\t%s\n", kinds[kind], name(at + 1, &at));
            break;
        case 5: {
            const char *n = name(at + 1, &at);
            out("FNSIZE\t%s ", n);
            const uint32_t a = ord32(at), b = ord32(at + 4);
            out("%ld:%ld\n", static_cast<long>(a), static_cast<long>(b));
            at += 8;
            break;
        }
        case 8:
            out("%s\t%d -> ", "FNSIGARG", static_cast<int>(ord16(at + 1)));
            out("%d\n", static_cast<int>(ord16(at + 3)));
            at += 5;
            break;
        // The length of an unknown entry cannot be told, so the rest of the record is given up.
        default:
            out("FNUNKOWN\n");
            return;
        }
    }
}

void legacy_fnconf()
{
    size_t at;
    out("\t\tPSECT %s; ", name(0, &at));
    out("local prefix %s; ", name(at, &at));
    out("arg prefix %s\n", name(at, &at));
}

void legacy_psectlim()
{
    // The limit is at the front and the name starts at byte 16; the bytes between them are not
    // printed.
    const uint32_t limit = ord32(0);
    out("\t\t%s", psectName(name(16)));
    if (limit)
        out("\tlimit=%lu", static_cast<unsigned long>(limit));
    out("\n");
}

void legacy_listreloc()
{
    size_t at;
    out("\t\t'%s' -> ", name(0, &at));
    out("'%s'\n", name(at));
}

void legacy_lrtext()
{
    // The text need not end in a NUL, so its length comes from the record. Its own newline is
    // dropped to keep the closing quote on the same line.
    std::string text(reinterpret_cast<const char *>(rec), recLength);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    out("\t\t'%s'\n", text.c_str());
}

void legacy_lrreloc()
{
    for (size_t at = 0; at < recLength;) {
        // Called only for its bounds check, which the sbyte below does not make.
        const uint8_t b = u8(at + 5);
        (void)b;
        out("\t\tRELOC %2.2X ", static_cast<unsigned>(sbyte(at + 5)));
        // The entry's first seven bytes precede the expression, and the position returned is where
        // the next entry begins.
        at = expression(at + 7);
    }
}

void legacy_condexpr()
{
    expression(0);
}

void legacy_dabs()
{
    for (size_t at = 0; at < recLength;) {
        u8(at);
        const uint32_t address = ord32(at + 1), size = ord32(at + 5);
        const int space = sbyte(at);
        const char *n = name(at + 9, &at);
        out("\t\tDABS\t%u,0x%lX,%lu", static_cast<unsigned>(space), static_cast<unsigned long>(address),
            static_cast<unsigned long>(size));
        if (*n)
            out(",%s", n);
        out("\n");
    }
}

void legacy_codelimit()
{
    // Proves the space byte for sbyte; printed with %u, a byte of 0xFF shows as 4294967295.
    u8(0);
    const uint32_t limit = ord32(1);
    out("\t\tspace:%u\tlimit:0x%lX\n", static_cast<unsigned>(sbyte(0)), static_cast<unsigned long>(limit));
}

void legacy_fnalign()
{
    out("\t\tList: %d\n", static_cast<int>(ord16(0)));
    for (size_t at = 2; at < recLength;)
        out("\t\t\t%s\n", name(at, &at));
}

void legacy_psectbound()
{
    // The first byte tells where in the record the name starts; name itself rejects an offset past
    // the end.
    const size_t nameAt = u8(0);
    const uint32_t flags = ord16(1), start = ord32(3), end = ord32(7);
    // One check for bytes 11 and 12, which are both read through sbyte.
    u8(12);
    size_t classAt;
    out("\t\t%s", psectName(name(nameAt, &classAt)));
    out("\tstart=%4.4lX", static_cast<unsigned long>(start));
    out("\tend=%4.4lX", static_cast<unsigned long>(end));
    out(" delta = %2.2X", static_cast<unsigned>(sbyte(12)));
    out(" space = %d", sbyte(11));
    if (classAt < recLength) {
        const char *cls = name(classAt);
        if (*cls)
            out(" class=%s", cls);
    }
    flagNames(flags);
    out("\n");
}

struct legacy_row_t {
    const char *name;
    void (*printer)();
};

// Indexed directly by record type, so the rows must stay in the order of the OBJ_REC numbers.
const legacy_row_t legacy_table[25] = {
    {"", nullptr},
    {"TEXT", legacy_text},
    {"PSECT", legacy_psect},
    {"RELOC", legacy_reloc},
    {"SYM", legacy_sym},
    {"START", legacy_start},
    {"END", legacy_end},
    {"IDENT", legacy_ident},
    {"XPSECT", legacy_xpsect},
    {"SEGMENT", legacy_segment},
    {"XSYM", legacy_xsym},
    {"SIGNAT", legacy_signat},
    {"FNINFO", legacy_fninfo},
    {"FNCONF", legacy_fnconf},
    {"SEGSTART", legacy_start},
    {"PSECTLIM", legacy_psectlim},
    {"LISTRELOC", legacy_listreloc},
    {"LR_TEXT", legacy_lrtext},
    {"LR_RELOC", legacy_lrreloc},
    {"COND_EXPR", legacy_condexpr},
    {"DABS", legacy_dabs},
    {"CODELIMIT", legacy_codelimit},
    {"FNALIGN", legacy_fnalign},
    {"PSECTBOUND", legacy_psectbound},
    {"RECRANGE", nullptr},
};

} // namespace

void legacy_walk(FILE *in)
{
    for (;;) {
        uint8_t header[OBJ_REC_HEADER_SIZE];
        if (fread(header, 1, sizeof header, in) != sizeof header)
            return;
        counter++;
        // The header's length is little-endian whatever order an IDENT record has set.
        const uint32_t length = header[0] | header[1] << 8;
        recType = header[2];
        if (recType < OBJ_REC__FIRST || recType > OBJ_REC__LAST)
            alert(380, static_cast<int>(recType), static_cast<int>(length));
        // Has to come before the read below, which would otherwise run past rec.
        if (length > OBJ_REC_MAX_DATA)
            alert(381, legacy_table[recType].name, length);
        recLength = static_cast<uint16_t>(length);
        if (fread(rec, 1, recLength, in) != recLength) {
            // An error for the linker, which drops the record; the dump
            // cannot go on past a cut record.
            alert(382, static_cast<int>(recType), static_cast<int>(recLength));
            cleanup(1);
        }
        out("\t%d\t%s\t%u\n", counter, legacy_table[recType].name, recLength);
        lineOpen = false;
        // The record has been read completely by now, so after a cut the stream already stands at
        // the next header.
        try {
            legacy_table[recType].printer();
        } catch (cut_t &) {
            // The record ends before this field: its output ends here.
            if (lineOpen)
                out("\n");
        }
        if (recType == OBJ_REC_END)
            return;
    }
}

// Restores little-endian orders and version 0.0; otherwise an IDENT record of an earlier run would
// still govern how the next one is read.
void legacy_reset()
{
    counter = 0;
    const uint8_t o16[2] = {0, 1}, o32[4] = {0, 1, 2, 3};
    memcpy(order16, o16, sizeof o16);
    memcpy(order32, o32, sizeof o32);
    major = minor = 0;
    stack.clear();
}
