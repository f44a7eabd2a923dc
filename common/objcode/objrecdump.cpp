/*
 * Prints one object record as a table: the stored bytes in hex on the left, then a field name and
 * its value. Both public entry points, with or without a record object, lead to dump_record, which
 * prints the header, has the data validated and then starts a dumper_t cursor on it. The dumper
 * picks a method by record type; each method moves the cursor past a field and then prints the
 * bytes it crossed, so the cursor has to move before the row is printed. The flag ok carries the
 * first decoding or output failure back to dump_record, which records it in the owner's error
 * list.
 */
#include "objrecdump.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "objcmplx.h"
#include "objcode.h"
#include "objdecode.h"
#include "objerr.h"
#include "objformat.h"
#include "objpsect.h"
#include "objrec.h"
#include "objreloc.h"
#include "objspace.h"
#include "objsym.h"

namespace {

// Values are formatted locally: a dump must not fill the string cache.
std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first call only measures, the second writes. The copy ap2 is needed
// because the first vsnprintf uses up ap. A format error or an empty result gives an empty string.
std::string fmt(const char *format, ...)
{
    va_list ap, ap2;
    va_start(ap, format);
    va_copy(ap2, ap);
    const int n = vsnprintf(nullptr, 0, format, ap);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    // The size plus one covers the terminator, which lands on the null the string already keeps
    // after its last character.
    if (n > 0)
        vsnprintf(s.data(), s.size() + 1, format, ap2);
    va_end(ap2);
    va_end(ap);
    return s;
}

// An unknown space gives an empty string rather than null, since the result goes straight to a %s.
const char *space_name(uint32_t number)
{
    const char *name = objspace_nameOf(number);
    return name ? name : "";
}

std::string space_text(uint32_t number)
{
    return fmt("%u (%s)", number, space_name(number));
}

std::string psect_flags_text(uint32_t flags)
{
    return fmt("(0x%X) %s", flags, objpsect_flagsToString(flags));
}

const char *or_none(const char *s)
{
    return s && *s ? s : "(none)";
}

// The dump of one record's data: each field's bytes are the cursor's bytes
// from where the field started to where it ends.
struct dumper_t {
    FILE *out;
    // Its pos marks both the next byte to decode and the end of the field about to be printed.
    objdecode_cursor_t c;
    // Once false, the helpers below neither decode nor print, so a chain of them stops at the
    // first failure.
    bool ok = true;

    // The bytes from start to the cursor as one field.
    bool field(uint32_t start, const char *name, const std::string &value)
    {
        // The count is an unsigned difference, so start must not lie past the cursor.
        ok = ok && objrec_dumpField(out, c.data + start, c.pos - start, name, value.c_str());
        return ok;
    }
    // A row with empty byte columns, for counts, column headings and parts the record leaves out.
    bool blank(const char *name, const std::string &value)
    {
        ok = ok && objrec_dumpField(out, nullptr, 0, name, value.c_str());
        return ok;
    }
    // The start is noted before decoding because the decoder advances the cursor. The format must
    // take exactly one unsigned value.
    bool u8(const char *name, uint8_t *v, const char *format = "%u")
    {
        const uint32_t at = c.pos;
        return (ok = ok && objdecode_u8(&c, v)) && field(at, name, fmt(format, *v));
    }
    bool u8space(const char *name, uint8_t *v)
    {
        const uint32_t at = c.pos;
        return (ok = ok && objdecode_u8(&c, v)) && field(at, name, space_text(*v));
    }
    bool u16(const char *name, uint16_t *v, const char *format)
    {
        const uint32_t at = c.pos;
        return (ok = ok && objdecode_u16(&c, v)) && field(at, name, fmt(format, *v));
    }
    bool u32(const char *name, uint32_t *v, const char *format = "0x%X")
    {
        const uint32_t at = c.pos;
        return (ok = ok && objdecode_u32(&c, v)) && field(at, name, fmt(format, *v));
    }
    // With psect set, the name goes through the psect decoder instead of the plain string one. The
    // empty text replaces only what is printed for an empty string; *s keeps what was decoded.
    bool str(const char *name, const char **s, bool psect = false, const char *empty = nullptr)
    {
        const uint32_t at = c.pos;
        if (!(ok = ok && (psect ? objdecode_psect(&c, s) : objdecode_str(&c, s))))
            return false;
        return field(at, name, empty && !**s ? empty : *s);
    }
    bool flags(const char *name, uint16_t *v)
    {
        const uint32_t at = c.pos;
        return (ok = ok && objdecode_u16(&c, v)) && field(at, name, psect_flags_text(*v));
    }
    // The entries of a list record with where each starts; ok false when
    // one does not decode.
    template <typename entry_t, typename decode_t>
    std::vector<std::pair<uint32_t, entry_t>> entries(decode_t decode)
    {
        std::vector<std::pair<uint32_t, entry_t>> list;
        // Scans with a copy of the cursor, so c stays at the first entry and the caller can print
        // the entry count before walking the bytes. On a failure the entries decoded so far are
        // still returned.
        for (objdecode_cursor_t scan = c; ok && objdecode_left(&scan);) {
            entry_t e;
            const uint32_t at = scan.pos;
            if ((ok = decode(&scan, &e)))
                list.push_back({at, e});
        }
        return list;
    }
    // Moves the cursor to the end of entry i: the next one's start.
    template <typename list_t>
    void to_end_of(const list_t &list, size_t i)
    {
        // Entries vary in length, so the end comes from the next start. With starts 0, 9 and 20 in
        // 31 bytes of data, entry 1 ends at 20 and entry 2, the last, at 31.
        c.pos = i + 1 < list.size() ? list[i + 1].first : c.length;
    }
    // The list records show exactly their data.
    bool used_all()
    {
        return ok = ok && c.pos == c.length;
    }

    bool text();
    bool ident();
    bool xpsect();
    bool segment();
    bool symbols(bool xsym);
    bool fninfo();
    bool relocs(bool listing);
    bool dabs();
    bool fnalign();
    bool psectbound();
    bool lr_text();
    bool condexpr();
    bool dump(uint32_t type);
};

bool dumper_t::text()
{
    uint32_t offset;
    const char *psect;
    if (!u32("offset", &offset) || !str("psect", &psect, true))
        return false;
    // Whatever follows the psect name is text; no length is stored for it, so the count is the
    // remaining bytes.
    const uint32_t count = objdecode_left(&c);
    if (!blank("text", fmt("0x%X (%u) bytes", count, count)))
        return false;
    while (objdecode_left(&c)) {
        const uint32_t at = c.pos;
        const uint32_t n = std::min<uint32_t>(objdecode_left(&c), DUMP_BYTES_PER_ROW);
        std::string ascii = "|";
        for (uint32_t i = 0; i < DUMP_BYTES_PER_ROW; i++) {
            // A short last row is padded with spaces so that the closing bar lines up with the
            // rows above.
            const uint8_t b = i < n ? c.data[at + i] : ' ';
            // Only 0x20 to 0x7E are shown as characters; a tab or newline in the text would
            // otherwise break the table.
            ascii.push_back(b >= 0x20 && b < 0x7F ? char(b) : ' ');
        }
        ascii.push_back('|');
        c.pos += n;
        if (!field(at, "ascii", ascii))
            return false;
    }
    return true;
}

// Takes the values from objdecode_ident but finds the byte range of each part itself, because the
// decoded strings no longer tell where they stood in the data.
bool dumper_t::ident()
{
    objdecode_ident_t id;
    if (!(ok = ok && objdecode_ident(c.owner, c.data, c.length, &id)))
        return false;
    // The last two order bytes belong to the 16-bit order, so the 32-bit row stops two short of
    // the end.
    c.pos = OBJ_IDENT_ORDER_BYTES - 2;
    if (!field(0, "32-bit order", fmt("%d %d %d %d", c.data[0], c.data[1], c.data[2], c.data[3])))
        return false;
    c.pos = OBJ_IDENT_ORDER_BYTES;
    if (!field(OBJ_IDENT_ORDER_BYTES - 2, "16-bit order", fmt("%d %d", c.data[4], c.data[5])))
        return false;

    // The machine string is machine[:arch][:ISA=isa]; each part is shown
    // with the separator (or terminator) after it, and the last part shown
    // runs to the terminator, so that odd strings still show every byte.
    const uint32_t base = c.pos;
    const char *s = reinterpret_cast<const char *>(c.data + base);
    // The search is bounded by the bytes left, so a string without a terminator is not read past
    // the data.
    const uint32_t len = static_cast<uint32_t>(strnlen(s, objdecode_left(&c)));
    struct token_t {
        uint32_t start, end;
    };
    std::vector<token_t> tokens;
    // Splits at runs of ':' and '='. For "A:B:ISA=C" the tokens are A at 0-1, B at 2-3, ISA at 4-7
    // and C at 8-9, each end being exclusive.
    for (uint32_t i = 0; i < len;) {
        const uint32_t skip = static_cast<uint32_t>(strspn(s + i, ":="));
        i += skip;
        if (i >= len)
            break;
        const uint32_t n = static_cast<uint32_t>(strcspn(s + i, ":="));
        tokens.push_back({i, i + n});
        i += n;
    }
    // The token ends of machine, arch and isa (the same choice as the reader).
    uint32_t ends[3] = {0, 0, 0};
    bool has[3] = {!tokens.empty(), false, false};
    if (has[0])
        ends[0] = tokens[0].end;
    for (size_t i = 1; i < tokens.size(); i++) {
        const token_t &t = tokens[i];
        // The token after ISA is its value. The extra step over it keeps it from being taken as
        // arch, and only the first such value counts.
        if (t.end - t.start == 3 && memcmp(s + t.start, "ISA", 3) == 0) {
            if (i + 1 < tokens.size() && !has[2])
                has[2] = true, ends[2] = tokens[i + 1].end;
            i++;
        } else if (!has[1]) {
            // The first token after the machine that is not part of an ISA pair is the arch; later
            // ones are passed over.
            has[1] = true, ends[1] = t.end;
        }
    }
    int last = -1;
    for (int k = 0; k < 3; k++)
        if (has[k])
            last = k;
    const char *names[3] = {"machine", "arch", "isa"};
    const char *values[3] = {id.machine, id.arch, id.isa};
    uint32_t from = 0; // within the string
    for (int k = 0; k < 3; k++) {
        const char *value = values[k] && *values[k] ? values[k] : "N/A";
        // A part that is absent, or whose bytes an earlier row has already shown, gets a row
        // without bytes. In "M:ISA=x:A" the arch row runs to the end and takes in the ISA text, so
        // isa is printed blank.
        if (k > 0 && (!has[k] || ends[k] < from)) {
            if (!blank(names[k], value))
                return false;
            continue;
        }
        // For "A:B:ISA=C" the ends are 1, 3 and 9, so the rows cover 0-2, 2-4 and 4-10, the last
        // one including the terminator. With no tokens at all, the machine row takes the whole
        // string.
        uint32_t to = k == last || last < 0 ? len + 1 : ends[k] + 1;
        if (to < from)
            to = from;
        c.pos = base + to;
        if (!field(base + from, names[k], value))
            return false;
        from = to;
    }
    // Set afresh because the rows above may have stopped elsewhere; the version bytes follow the
    // terminator.
    c.pos = base + len + 1;
    uint8_t major, minor;
    const uint32_t at = c.pos;
    if (!(ok = objdecode_u8(&c, &major) && objdecode_u8(&c, &minor)))
        return false;
    return field(at, "version", fmt("%u.%u", major, minor));
}

bool dumper_t::xpsect()
{
    uint32_t size;
    uint16_t reloc, selector;
    uint8_t space, delta, unused, type;
    const char *name;
    if (!u32("size", &size))
        return false;
    uint32_t at = c.pos;
    // Decoded here rather than through u16 because a stored 0 is shown as 1, while the byte
    // columns still show the zeros.
    if (!(ok = objdecode_u16(&c, &reloc)) || !field(at, "reloc", fmt("%u", reloc ? reloc : 1u)))
        return false;
    if (!u16("selector", &selector, "%u") || !u8space("space", &space))
        return false;
    at = c.pos;
    // As with reloc, a stored 0 is shown as 1.
    if (!(ok = objdecode_u8(&c, &delta)) || !field(at, "delta", fmt("%u", delta ? delta : 1u)))
        return false;
    at = c.pos;
    if (!(ok = objdecode_u8(&c, &unused)) || !field(at, "(unused)", "") || !u8("type", &type) ||
        !str("name", &name, true))
        return false;
    // Class and with may be left out; then they show no bytes.
    for (const char *label : {"class", "with"}) {
        const char *s = nullptr;
        // Data that ends here gives a row without bytes; a string that is stored but empty shows
        // its terminator beside the same "(none)".
        if (objdecode_left(&c) ? !str(label, &s, false, "(none)") : !blank(label, "(none)"))
            return false;
    }
    return true;
}

bool dumper_t::segment()
{
    // All entries are decoded before the first row, so a bad entry stops the dump before the count
    // is printed.
    const auto list = entries<objdecode_seg_t>(objdecode_segment);
    if (!ok || !blank("segments", fmt("%u", unsigned(list.size()))) || !blank("no.", "size\tbase\tselect\torg\tname"))
        return false;
    for (size_t i = 0; i < list.size(); i++) {
        const objdecode_seg_t &e = list[i].second;
        to_end_of(list, i);
        if (!field(list[i].first, fmt("%u", unsigned(i)).c_str(),
                   fmt("0x%X\t0x%X\t0x%X\t0x%X\t%s", e.size, e.base, unsigned(e.selector), e.origin, e.name)))
            return false;
    }
    return used_all();
}

// The two symbol records share this code; xsym makes the decoder read a selector and adds its
// column between flags and psect, in the heading and the rows alike.
bool dumper_t::symbols(bool xsym)
{
    const auto list = entries<objdecode_sym_t>([xsym](objdecode_cursor_t *cur, objdecode_sym_t *e) {
        return objdecode_sym(cur, xsym, e);
    });
    if (!ok || !blank("symbols", fmt("%u", unsigned(list.size()))) ||
        !blank("no.", fmt("value\ttype\tflags%s\tpsect\tname", xsym ? "\tsegment" : "")))
        return false;
    for (size_t i = 0; i < list.size(); i++) {
        const objdecode_sym_t &e = list[i].second;
        to_end_of(list, i);
        const std::string selector = xsym ? fmt("\t0x%X", unsigned(e.selector)) : "";
        if (!field(list[i].first, fmt("%u", unsigned(i)).c_str(),
                   fmt("0x%X\t%s\t%s%s\t%s\t%s", e.value, objsym_typeToString(e.type), objsym_flagsToString(e.flags),
                       selector.c_str(), e.psect, e.name)))
            return false;
    }
    return used_all();
}

bool dumper_t::fninfo()
{
    const auto list = entries<objdecode_fninfo_t>(objdecode_fninfo);
    if (!ok || !blank("count", fmt("%u", unsigned(list.size()))))
        return false;
    for (size_t i = 0; i < list.size(); i++) {
        const objdecode_fninfo_t &e = list[i].second;
        std::string value;
        // The arrow tells the kinds apart: a call or argument prints as "f -> g", a break as "f <>
        // g". Indirect entries have a signature in place of the second name.
        switch (e.type) {
        case OBJ_FNINFO_FNCALL:
        case OBJ_FNINFO_FNARG:
            value = fmt("%s %c> %s", e.name1, '-', e.name2);
            break;
        case OBJ_FNINFO_FNBREAK:
            value = fmt("%s %c> %s", e.name1, '<', e.name2);
            break;
        case OBJ_FNINFO_FNINDIR:
        case OBJ_FNINFO_FNINDARG:
            value = fmt("%s -> 0x%X", e.name1, unsigned(e.signature));
            break;
        case OBJ_FNINFO_FNADDR:
        case OBJ_FNINFO_FNROOT:
            value = e.name1;
            break;
        case OBJ_FNINFO_FNSIZE:
            value = fmt("%s: locals=0x%X args=0x%X", e.name1, e.locals, e.args);
            break;
        case OBJ_FNINFO_FNSIGARG:
            value = fmt("0x%X -> 0x%X", unsigned(e.callerSignature), unsigned(e.signature));
            break;
        }
        to_end_of(list, i);
        if (!field(list[i].first, objformat_fninfoName(e.type), value))
            return false;
    }
    return true;
}

// The decoded entries may hold complex expressions that this method has to free, so failures leave
// the loop through ok or break instead of returning.
bool dumper_t::relocs(bool listing)
{
    auto list = entries<objdecode_reloc_t>([listing](objdecode_cursor_t *cur, objdecode_reloc_t *e) {
        return objdecode_reloc(cur, listing, e);
    });
    if (ok)
        ok = blank("relocs", fmt("%u", unsigned(list.size()))) &&
             blank("no.", fmt("%soffset\tsize\ttype\t%sname/exp", listing ? "data\t" : "", listing ? "digits\t" : ""));
    for (size_t i = 0; ok && i < list.size(); i++) {
        const objdecode_reloc_t &e = list[i].second;
        const uint32_t at = list[i].first;
        // A complex operand is shown by its operations after the entry.
        if (e.complex)
            c.pos = at + (listing ? 7 : 3);
        else
            to_end_of(list, i);
        std::string value = listing ? fmt("0x%X\t", e.data) : "";
        // The unit is plural unless the size is 1: "1 byte", "2 bytes".
        value += fmt("0x%X\t%u %s%s\t%s\t", e.offset, e.size, objreloc_kindIsBit(e.kind) ? "bit" : "byte",
                     e.size == 1 ? "" : "s", objreloc_kindName(e.kind));
        if (listing)
            value += fmt("%u\t", e.digits);
        const char *operand = e.name ? e.name : e.complex ? objcmplx_toString(e.complex) : "n/a";
        value += operand ? operand : "";
        if (!field(at, fmt("%u", unsigned(i)).c_str(), value))
            break;
        if (e.complex) {
            // The cursor now stands on the first operation. The result is the number of bytes
            // printed, and 0 means failure.
            const uint32_t shown = objrec_dumpComplex(out, e.complex, c.data + c.pos);
            ok = shown != 0;
            c.pos += shown;
        }
    }
    // Reached however the loop ended, including when decoding stopped partway and left a partial
    // list.
    for (auto &entry : list)
        objcmplx_free(entry.second.complex);
    return used_all();
}

bool dumper_t::dabs()
{
    const auto list = entries<objdecode_dabs_t>(objdecode_dabs);
    if (!ok || !blank("count", fmt("%u", unsigned(list.size()))) || !blank("no.", "space\taddress\tsize\tname"))
        return false;
    for (size_t i = 0; i < list.size(); i++) {
        const objdecode_dabs_t &e = list[i].second;
        to_end_of(list, i);
        if (!field(list[i].first, fmt("%u", unsigned(i)).c_str(),
                   fmt("%s\t0x%X\t0x%X\t%s", space_text(e.space).c_str(), e.address, e.size, or_none(e.name))))
            return false;
    }
    return used_all();
}

bool dumper_t::fnalign()
{
    uint16_t list;
    if (!u16("list no.", &list, "%u") || !blank("no.", "function"))
        return false;
    // No count is printed, so the names are decoded and shown in one pass with their index as the
    // field name.
    for (unsigned i = 0; objdecode_left(&c); i++) {
        const char *name;
        if (!str(fmt("%u", i).c_str(), &name))
            return false;
    }
    return used_all();
}

bool dumper_t::psectbound()
{
    uint8_t noffset, space, delta;
    uint16_t flags_;
    uint32_t start, end;
    const char *name, *cls;
    // The order of the chain is the order of the fields in the data, since each call starts where
    // the one before it stopped.
    return u8("noffset", &noffset) && flags("flags", &flags_) && u32("start", &start) && u32("end", &end) &&
           u8space("space", &space) && u8("delta", &delta) && str("name", &name, true) &&
           str("class", &cls, false, "(none)") && used_all();
}

// Copies the text out as it is, between two marker lines, with no hex columns. A short write
// counts as a failure.
bool dumper_t::lr_text()
{
    ok = objrec_printf(out, "--< text start >--\n") >= 0 && fwrite(c.data, 1, c.length, out) == c.length &&
         objrec_printf(out, "\n--< text end >--\n") >= 0;
    c.pos = c.length;
    return ok;
}

bool dumper_t::condexpr()
{
    // Decodes an expression of its own, as there may be no record object to take one from, and
    // frees it whether or not the dump succeeds.
    objcmplx_t *expr = objcmplx_new(c.owner);
    const uint32_t used = objcmplx_decode(expr, c.data, c.length, c.order);
    ok = used && objrec_dumpComplex(out, expr, c.data) == used;
    objcmplx_free(expr);
    return ok;
}

// Expects a cursor at the start of data that has already been validated. A type without a case
// gives false, which the caller reports as a failed dump.
bool dumper_t::dump(uint32_t type)
{
    switch (type) {
    case OBJ_REC_TEXT:
        return text();
    case OBJ_REC_PSECT: {
        uint16_t f;
        const char *name;
        return flags("flags", &f) && str("name", &name, true);
    }
    case OBJ_REC_START:
    case OBJ_REC_SEGSTART: {
        uint32_t offset;
        const char *psect;
        return u32("offset", &offset) && str("psect", &psect, true);
    }
    case OBJ_REC_END: {
        uint16_t f;
        return u16("flags", &f, "0x%X");
    }
    case OBJ_REC_IDENT:
        return ident();
    case OBJ_REC_XPSECT:
        return xpsect();
    case OBJ_REC_SEGMENT:
        return segment();
    case OBJ_REC_SYM:
        return symbols(false);
    case OBJ_REC_XSYM:
        return symbols(true);
    case OBJ_REC_SIGNAT: {
        uint16_t sig;
        const char *name;
        return u16("signature", &sig, "0x%X") && str("function", &name);
    }
    case OBJ_REC_FNINFO:
        return fninfo();
    case OBJ_REC_FNCONF: {
        const char *psect, *local, *arg;
        uint16_t depth;
        // The psect is read as a plain string here, so an empty name is shown as stored.
        return str("psect", &psect) && str("local prefix", &local) && str("arg prefix", &arg) &&
               u16("depth", &depth, "%u");
    }
    case OBJ_REC_PSECTLIM: {
        uint32_t limit;
        const char *name;
        if (!u32("limit", &limit))
            return false;
        const uint32_t at = c.pos;
        // The unused bytes are skipped but still printed, so the byte columns leave no gap.
        return (ok = objdecode_skip(&c, OBJ_PSECTLIM_UNUSED)) && field(at, "(unused)", "") && str("psect", &name);
    }
    case OBJ_REC_LISTRELOC: {
        const char *in, *outname;
        return str("input", &in) && str("output", &outname);
    }
    case OBJ_REC_LR_TEXT:
        return lr_text();
    case OBJ_REC_RELOC:
        return relocs(false);
    case OBJ_REC_LR_RELOC:
        return relocs(true);
    case OBJ_REC_CONDEXPR:
        return condexpr();
    case OBJ_REC_DABS:
        return dabs();
    case OBJ_REC_CODELIMIT: {
        uint8_t space;
        uint32_t limit;
        return u8space("space", &space) && u32("limit", &limit);
    }
    case OBJ_REC_FNALIGN:
        return fnalign();
    case OBJ_REC_PSECTBOUND:
        return psectbound();
    }
    return false;
}

bool rule(FILE *out)
{
    return objrec_printf(out, "%s\n", std::string(DUMP_RULE_WIDTH, '-').c_str()) >= 0;
}

// The operand text of a complex operation in the dump.
std::string operand_text(objcmplx_t *expr, uint32_t index)
{
    // A string operand is tried before a value. Only key and string operations are quoted; the
    // leading space separates the operand from the operation name, and an operation with neither
    // adds nothing.
    const uint32_t code = objcmplx_getOp(expr, index);
    if (objcmplx_hasStringOperand(expr, index)) {
        const char *quote = code == OBJ_CMPLX_KEY || code == OBJ_CMPLX_STRING ? "\"" : "";
        return fmt(" %s%s%s", quote, objcmplx_getStringOperand(expr, index), quote);
    }
    if (objcmplx_hasValueOperand(expr, index))
        return fmt(" 0x%X", objcmplx_getValueOperand(expr, index));
    return "";
}

} // namespace

// A missing stream answers -1, the same sign as a failed write, so callers need only test for a
// negative result.
int objrec_printf(FILE *out, const char *format, ...)
{
    if (!out)
        return -1;
    va_list ap;
    va_start(ap, format);
    const int n = vfprintf(out, format, ap);
    va_end(ap);
    return n;
}

// Fills the whole byte column whatever the count, so the field name that follows lines up; a count
// of 0 gives a blank column and allows null bytes.
bool objrec_dumpHexRow(FILE *out, const uint8_t *bytes, uint32_t count)
{
    if (!out || count > DUMP_BYTES_PER_ROW || (count && !bytes))
        return false;
    char row[DUMP_BYTE_COL_WIDTH + 1];
    memset(row, ' ', DUMP_BYTE_COL_WIDTH);
    row[DUMP_BYTE_COL_WIDTH] = 0;
    static const char hex[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < count; i++) {
        // Each byte takes three places: 0x4F at index 2 puts '4' at 6 and 'F' at 7 and leaves 8
        // blank. The limit on count keeps this within the row.
        row[3 * i] = hex[bytes[i] >> 4];
        row[3 * i + 1] = hex[bytes[i] & 15];
    }
    return fputs(row, out) >= 0;
}

bool objrec_dumpField(FILE *out, const uint8_t *bytes, uint32_t count, const char *name, const char *value)
{
    const uint32_t first = std::min<uint32_t>(count, DUMP_BYTES_PER_ROW);
    if (!objrec_dumpHexRow(out, bytes, first) ||
        objrec_printf(out, "%-*s%s\n", int(DUMP_FLD_COL_WIDTH), name ? name : "", value ? value : "") < 0)
        return false;
    // The name and value stand on the first row only. With 16 bytes to a row, a 20-byte field
    // gives that row and one more with the last 4 bytes.
    for (uint32_t at = first; at < count; at += DUMP_BYTES_PER_ROW) {
        const uint32_t n = std::min<uint32_t>(count - at, DUMP_BYTES_PER_ROW);
        if (!objrec_dumpHexRow(out, bytes + at, n) || fputc('\n', out) == EOF)
            return false;
    }
    return true;
}

// Prints one row per operation and returns the bytes covered. The bytes must be the encoded form
// of expr, because the operation sizes alone decide how they are divided.
uint32_t objrec_dumpComplex(FILE *out, objcmplx_t *expr, const uint8_t *bytes)
{
    if (!out || !expr || !bytes)
        return 0;
    uint32_t shown = 0;
    const uint32_t n = objcmplx_countOps(expr);
    for (uint32_t i = 0; i < n; i++) {
        // Checked before the row is printed, so an operation that claims more than the
        // expression's length does not lead to reading past it.
        const uint32_t size = objcmplx_getOpSize(expr, i);
        if (!size || shown + size > objcmplx_getLength(expr))
            return 0;
        const std::string value =
            fmt("\t[%u] %s%s", i, objcmplx_opName(objcmplx_getOp(expr, i)), operand_text(expr, i).c_str());
        if (!objrec_dumpField(out, bytes + shown, size, "", value.c_str()))
            return 0;
        shown += size;
    }
    // Sizes 1, 5 and 1 with a length of 7 return 7; any other total returns 0, as does an empty
    // expression, so callers treat 0 as failure.
    return shown == objcmplx_getLength(expr) ? shown : 0;
}

namespace {

// The dump of a record's data; the record object, when there is one, is
// validated, else the data is checked.
bool dump_record(FILE *out, objcode_t *owner, uint32_t type, const uint8_t *data, uint32_t length,
                 const objbyteorder_t *order, objrec_t *rec)
{
    objerr_t *errors = objcode_getErrors(owner);
    if (!out) {
        objerr_add(errors, OBJERR_NULL);
        return false;
    }
    const char *name = objformat_recordName(type);
    // The length is stored low byte first whatever the record's own orders: 0x0123 gives 23 01,
    // followed by the type.
    const uint8_t header[OBJ_REC_HEADER_SIZE] = {uint8_t(length), uint8_t(length >> 8), uint8_t(type)};
    // An unknown type has no name and ends here, before anything is printed. Null data is accepted
    // only with length 0.
    bool ok = name && length <= OBJ_REC_MAX_DATA && (data || !length);
    ok = ok && rule(out) &&
         objrec_printf(out, " 0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F  %-*sValue\n", int(DUMP_FLD_COL_WIDTH),
                       "Field") >= 0 &&
         rule(out) && objrec_dumpField(out, header, 2, "length", fmt("%u bytes", length).c_str()) &&
         objrec_dumpField(out, header + 2, 1, "type", fmt("%s (%d)", name, int(type)).c_str());
    if (ok) {
        // An IDENT record is what declares the orders, so it is itself read in the default ones.
        const objbyteorder_t *use = type == OBJ_REC_IDENT ? objbyteorder_default() : order;
        // Runs after the header rows, so a record with bad data still shows its length and type
        // before the dump stops.
        ok = rec ? objrec_validate(rec) : objdecode_check(owner, type, data, length, use, nullptr);
        dumper_t d{out, {}};
        objdecode_begin(&d.c, data, length, use, owner);
        ok = ok && d.dump(type) && rule(out);
    }
    // Every failure past the null check ends here, bad data as well as a failed write. The
    // stream's error flag also catches an error left from earlier output.
    if (!ok || ferror(out)) {
        const long pos = ftell(out);
        // A stream that cannot tell its position, such as a pipe, is reported as position 0.
        objerr_add(errors, OBJERR_FILEIO, pos < 0 ? 0L : pos);
        return false;
    }
    return true;
}

} // namespace

// For data without a record object; dump_record then checks the bytes directly. The given order is
// not used for an IDENT record.
bool objrec_dumpData(FILE *out, objcode_t *owner, uint32_t type, const uint8_t *data, uint32_t length,
                     const objbyteorder_t *order)
{
    return dump_record(out, owner, type, data, length, order, nullptr);
}

// A missing record answers false with no error recorded, since the error list is reached through
// the record's owner. Dumping validates the record, so its decoded fields may be filled in as a
// result.
bool objrec_dump(objrec_t *rec, FILE *out)
{
    if (!rec)
        return false;
    return dump_record(out, rec->owner, rec->type, rec->data, rec->length, rec->byteorder, rec);
}
