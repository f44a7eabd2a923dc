/*
 * Prints a readable report of an object model to a stdio stream, either one chosen section or the
 * whole set in a fixed order. objcode_dump wraps the model and the stream in a dump_t and calls
 * one method per section, going on only while its ok flag holds. Output is mostly sent through
 * dump_t::print, which turns into a no-op after the first failed write, so the section methods can
 * print line after line without checking. Sections that list things by name take a name vector
 * from the model through names and walk it with each, which also frees it.
 */
#include "objdump.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "objcode.h"
#include "objerr.h"
#include "objfunc.h"
#include "objpsect.h"
#include "objrec.h"
#include "objrecdump.h"
#include "objreloc.h"
#include "objseg.h"
#include "objspace.h"
#include "objsym.h"
#include "objtext.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "vector.h"

namespace {

// Counts decimal digits by dividing by ten until one digit is left. 0 gives 1, and 100 becomes 10,
// then 1, giving 3.
unsigned digits(uint32_t n)
{
    unsigned d = 1;
    while (n >= 10)
        n /= 10, d++;
    return d;
}

// The report; the first write that fails stops it.
struct dump_t {
    // Model and stream are borrowed: dump_t neither frees the one nor closes the other.
    objcode_t *o;
    FILE *out;
    // Once false it stays false, because each place that assigns a new result does so only while
    // it is still true. Section methods return it as their result.
    bool ok = true;

    // The attribute counts the hidden this pointer as argument 1, so the format is argument 2 and
    // the values start at 3.
    bool print(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (!ok)
            return false;
        va_list ap;
        va_start(ap, format);
        ok = vfprintf(out, format, ap) >= 0;
        va_end(ap);
        return ok;
    }
    // Prints the separator line and flushes. Stdio buffers output, so a full disk may show only at
    // the flush; doing it at each rule makes the report stop near the place where writing failed.
    bool rule()
    {
        return print("%s\n", std::string(DUMP_RULE_WIDTH, '-').c_str()) && (ok = fflush(out) == 0);
    }
    // A sorted name vector of the model; error 2 when there is none.
    vec_t *names(vec_t *v)
    {
        // Callers return at once on null. The error is recorded here, so they add none of their
        // own.
        if (!v) {
            objerr_add(objcode_getErrors(o), OBJERR_NOMEM);
            ok = false;
        }
        return v;
    }
    bool fail()
    {
        return ok = false;
    }
    // Calls visit on the object of each name of the list, which is freed;
    // a name without an object ends the dump.
    template <typename object_t, typename visit_t>
    bool each(vec_t *list, object_t *(*find)(const objcode_t *, const char *), visit_t visit)
    {
        // ok is tested before each name, so a visitor that fails a write ends the walk. Both ways
        // out of the loop reach vec_free, and a caller must not use or free the list afterwards.
        for (uint32_t i = 0; ok && i < vec_size(list); i++) {
            object_t *x = find(o, static_cast<const char *>(vec_elementAt(list, i)));
            if (!x)
                fail();
            else
                visit(x);
        }
        vec_free(list);
        return ok;
    }

    bool records();
    bool identity();
    bool start();
    bool psects();
    bool segments();
    bool spaces();
    bool symbols();
    bool text(bool relocs);
    bool psect_text(objpsect_t *p, bool relocs);
    bool reloc_table(objtext_t *text, bool listing);
    bool functions();
    bool listing(bool relocs);
};

// Passing a null pointer to %s is undefined, so a missing string is replaced before it reaches
// print.
const char *or_na(const char *s)
{
    return s ? s : "N/A";
}

bool dump_t::records()
{
    const uint32_t n = objcode_countRecords(o);
    print("%u RECORDS\n", n);
    rule();
    // The position is not stored anywhere but summed from the record lengths. Records with total
    // lengths 10 and 20 are shown at 0x0 and 0xA, and a third one at 0x1E.
    unsigned long position = 0;
    for (uint32_t i = 0; ok && i < n; i++) {
        objrec_t *rec = objcode_getRecord(o, i);
        if (!rec)
            return fail();
        print("Record: %u\t@ 0x%lX\n", i, position);
        // objrec_dump writes to the stream directly and does not know about ok. Hence the test
        // before the call, and the explicit fail when it reports a problem.
        if (ok && !objrec_dump(rec, out))
            return fail();
        position += objrec_getTotalLength(rec);
    }
    return ok;
}

bool dump_t::identity()
{
    print("IDENTITY\n");
    rule();
    print("Machine            name: %s\n", or_na(objcode_getMachine(o)));
    print("           architecture: %s\n", or_na(objcode_getArch(o)));
    print("                    ISA: %s\n", or_na(objcode_getIsa(o)));
    print("Object-code     version: %u.%u\n", objcode_getMajorVersion(o), objcode_getMinorVersion(o));
    return rule();
}

bool dump_t::start()
{
    if (!objcode_hasStart(o)) {
        print("NO START\n");
        return rule();
    }
    print("START\n");
    rule();
    print("Entry-point: ");
    const char *psect = objcode_getStartPsect(o);
    // An entry point without a psect and one in the absolute psect are shown alike, as "0x100
    // (abs)". Otherwise the offset follows the psect name, as in "name + 0x100".
    const bool absolute = !psect || strcmp(psect, OBJ_ABS_PSECT) == 0;
    if (!absolute)
        print("%s + ", psect);
    print("0x%X", objcode_getStartOffset(o));
    if (absolute)
        print(" (abs)");
    print("\n");
    return rule();
}

// Formats a value that may be absent. The longest text, 0xFFFFFFFF, needs 11 bytes with its
// terminator, and returning a std::string copies it out of the local buffer.
std::string hex_or_none(bool has, uint32_t value)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0x%X", value);
    return has ? buf : "(none)";
}

bool dump_t::psects()
{
    vec_t *list = names(objcode_getPsectNames(o));
    if (!list)
        return false;
    // Width of the name column. The first line of an entry prints the name in it and the following
    // lines print an empty string of the same width, which keeps the labels aligned.
    const int w = int(o->psects.namewidth);
    print("%u PSECTS\n", vec_size(list));
    rule();
    return each(list, objcode_findPsect, [&](objpsect_t *p) {
        objspace_t *space = objpsect_getSpace(p);
        char bounds[40];
        // Built for every psect but printed only if it has bounds. The closing parenthesis marks
        // the high bound as exclusive. The longest form takes 23 characters.
        snprintf(bounds, sizeof bounds, "[0x%X,0x%X)", objpsect_getBoundsLow(p), objpsect_getBoundsHigh(p));
        std::string space_text = "(none)";
        if (space) {
            // Only the number goes through the fixed buffer. The space name is appended as a
            // std::string, so its length has no limit here.
            char buf[32];
            snprintf(buf, sizeof buf, "%u (", objspace_getNumber(space));
            space_text = std::string(buf) + objspace_getName(space) + ")";
        }
        print("%-*s    flags: %s\n", w, objpsect_getName(p), objpsect_flagsToString(objpsect_getFlags(p)));
        print("%*s    space: %s\n", w, "", space_text.c_str());
        print("%*s    delta: %u\n", w, "", unsigned(objpsect_getDelta(p)));
        print("%*s    reloc: %u\n", w, "", unsigned(objpsect_getReloc(p)));
        print("%*s    limit: %s\n", w, "", hex_or_none(objpsect_hasLimit(p), objpsect_getLimit(p)).c_str());
        // The maximum size has no separate presence flag: the value serves as its own, and 0
        // prints as "(none)".
        print("%*s max size: %s\n", w, "", hex_or_none(objpsect_getMaxSize(p), objpsect_getMaxSize(p)).c_str());
        print("%*s    class: %s\n", w, "", objpsect_getClass(p) ? objpsect_getClass(p) : "(none)");
        print("%*s     with: %s\n", w, "", objpsect_getWith(p) ? objpsect_getWith(p) : "(none)");
        print("%*s   bounds: %s\n", w, "", objpsect_hasBounds(p) ? bounds : "(none)");
        // Unlike the other optional fields, a missing extent leaves out the whole line.
        if (objpsect_hasExtent(p))
            print("%*s   extent: 0x%X\n", w, "", unsigned(objpsect_getExtent(p)));
        print("%*s selector: %u\n", w, "", unsigned(objpsect_getSelector(p)));
        if (objpsect_hasType(p))
            print("%*s     type: %u\n", w, "", unsigned(objpsect_getType(p)));
        else
            print("%*s     type: %s\n", w, "", "(none)");
        rule();
    });
}

bool dump_t::segments()
{
    vec_t *list = names(objcode_getSegmentNames(o));
    if (!list)
        return false;
    const int w = int(o->segments.namewidth);
    print("%u SEGMENTS\n", vec_size(list));
    rule();
    // The column header and the closing rule appear only if there are rows. each frees the list on
    // this path.
    if (vec_size(list)) {
        // The word "name" fills four columns of the name field, so the padding is w - 4. For a
        // width of 10 that is 6 blanks.
        print("name%*s  base      origin    size      selector\n", w - 4, "");
        rule();
        return each(list, objcode_findSegment, [&](objseg_t *seg) {
                   print("%*s  %#8x  %#8x  %#8x  %#8x\n", w, objseg_getName(seg), objseg_getBase(seg),
                         objseg_getOrigin(seg), objseg_getSize(seg), unsigned(objseg_getSelector(seg)));
               }) &&
               rule();
    }
    // An empty list never reaches each, so it has to be freed here.
    vec_free(list);
    return ok;
}

bool dump_t::spaces()
{
    const uint32_t n = objcode_countSpaces(o);
    const int w = int(o->spaces.namewidth);
    print("%u MEMORY-SPACES\n", n);
    rule();
    // i is just the position in the model's table. The psect set is looked up by the number the
    // space itself carries, and the two may differ, so both are printed.
    for (uint32_t i = 0; ok && i < n; i++) {
        objspace_t *space = objcode_getSpaceAt(o, i);
        ptrset_t *set = objcode_getSpacePsects(o, objspace_getNumber(space));
        vec_t *members = set ? ptrset_toVector(set) : nullptr;
        if (!space || !members)
            return fail();
        print("%3u) %-*s      no.  %u\n", i, w, objspace_getName(space), objspace_getNumber(space));
        print("     %-*s    limit  %s\n", w, "", hex_or_none(objspace_hasLimit(space), objspace_getLimit(space)).c_str());
        print("     %-*s   psects  %u\n", w, "", vec_size(members));
        for (uint32_t k = 0; k < vec_size(members); k++)
            print("     %-*s           %s\n", w, "",
                  objpsect_getName(static_cast<const objpsect_t *>(vec_elementAt(members, k))));
        // The vector made from the set belongs to this pass of the loop. The set itself is not
        // freed here.
        vec_free(members);
    }
    if (n)
        rule();
    return ok;
}

bool dump_t::symbols()
{
    const uint32_t n = objcode_countSymbols(o);
    const int w = int(o->symbols.namewidth);
    print("%u SYMBOLS\n", n);
    rule();
    // An empty table ends after its heading, without column titles or a second rule.
    if (!n)
        return ok;
    print("name %*stype     value      flags \tpsect \tselector\n", w - 4, "");
    rule();
    for (uint32_t i = 0; ok && i < n; i++) {
        objsym_t *sym = objcode_getSymbol(o, i);
        if (!sym)
            return fail();
        // A symbol without flags prints "none" rather than an empty column.
        const uint32_t flags = objsym_getFlags(sym);
        print("%*s %-8s 0x%08X %s \t%s \t", w, objsym_getName(sym), objsym_typeToString(objsym_getType(sym)),
              objsym_getValue(sym), flags ? objsym_flagsToString(flags) : "none", objsym_getPsect(sym));
        if (objsym_hasSelector(sym))
            print("%d\n", int(objsym_getSelector(sym)));
        else
            print("none\n");
    }
    return rule();
}

bool dump_t::text(bool relocs)
{
    vec_t *list = names(objcode_getPsectNames(o));
    if (!list)
        return false;
    // Remembers whether a psect had text, so that a model without text still gets a line saying
    // so.
    bool any = false;
    each(list, objcode_findPsect, [&](objpsect_t *p) {
        // psect_text relies on this test: its row loop starts at the lowest address and prints a
        // row before it looks for more, so it needs at least one byte.
        if (objpsect_countTextBytes(p)) {
            any = true;
            psect_text(p, relocs);
        }
    });
    // ok is tested too, so a walk that broke off early is not reported as a model without text.
    if (ok && !any) {
        print("NO PSECT TEXT\n");
        rule();
    }
    return ok;
}

// The hex dump of a psect's text in rows of 16 cells from its lowest
// offset. Rows without a defined byte are left out: a psect whose text
// lies far apart would otherwise fill the report with empty rows.
bool dump_t::psect_text(objpsect_t *p, bool relocs)
{
    objtext_t *text = objpsect_getText(p);
    // hi is the last address that counts, not one past it, as the <= in the cell loop shows.
    const uint32_t lo = objtext_getLoAddr(text), hi = objtext_getHiAddr(text);
    print("PSECT TEXT: %s\n", objpsect_getName(p));
    rule();
    print("offset : 0x%X\n", lo);
    print(" bytes : %u\n", objtext_getByteCount(text));
    print("           00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ASCII");
    // Address of the defined byte whose row is printed next.
    uint32_t next = lo;
    while (ok) {
        // Rows are aligned to lo, not to multiples of 16. With lo 0x1003 and next 0x1025 the
        // distance 0x22 is rounded down to 0x20, so the row starts at 0x1023 and is labelled 20.
        // The 64-bit type keeps row + 16 from wrapping near the top of the address range.
        const uint64_t row = lo + (uint64_t(next - lo) & ~uint64_t(15));
        print("\n%8X  ", static_cast<uint32_t>(row - lo));
        char chars[17];
        unsigned cells = 0;
        for (; cells < 16 && row + cells <= hi; cells++) {
            const uint32_t at = static_cast<uint32_t>(row + cells);
            const bool has = objtext_hasByte(text, at);
            const uint8_t b = objtext_getByte(text, at);
            if (has)
                print(" %02X", b);
            else
                print(" ..");
            // Undefined cells and unprintable bytes both appear as a blank here; the hex column
            // tells them apart, with ".." for an undefined cell.
            chars[cells] = has && b >= 0x20 && b <= 0x7E ? char(b) : ' ';
        }
        // Cells past hi are filled with three blanks each, the width of a printed cell, so the
        // ASCII column stays in place on a short last row.
        for (unsigned k = cells; k < 16; k++) {
            print("   ");
            chars[k] = ' ';
        }
        chars[16] = 0;
        print("  |%s|", chars);
        // Goes on to the row holding the next defined byte. With lo 0 and bytes at 0 and 0x105,
        // row 0 is followed by row 100. The range test comes first, so the cast to 32 bits loses
        // nothing.
        if (row + 16 > hi || !objtext_findByte(text, static_cast<uint32_t>(row + 16), &next))
            break;
    }
    // Each row begins with a newline instead of ending with one, so the last row is closed here.
    print("\n");
    rule();
    if (relocs)
        reloc_table(text, false);
    return ok;
}

// Prints the relocations of one text. With listing set, the columns for source position, data and
// digits are added.
bool dump_t::reloc_table(objtext_t *text, bool listing)
{
    const uint32_t n = objtext_countRelocs(text);
    print("%u Relocations\n", n);
    if (!n)
        return rule();
    // Column for the index, at least as wide as its title "No.". 99 entries give 3, 100 give 4 and
    // 1000 give 5.
    const int width = n >= 100 ? int(digits(n)) + 1 : 3;
    int l = 3 + int(digits(o->listing.line)) + int(digits(o->listing.width));
    if (l < 13)
        l = 13;
    print("    %-*s offset     ", width, "No.");
    if (listing)
        print("%*s data       digits ", l, "(line,column)");
    print("size     type        name/exp\n");
    const uint32_t lo = objtext_getLoAddr(text);
    for (uint32_t i = 0; ok && i < n; i++) {
        const objtext_reloc_t *placed = objtext_getRelocAt(text, i);
        if (!placed)
            return fail();
        const objreloc_t *r = placed->reloc;
        // Offsets are relative to the lowest text address, like the row labels of the hex dump, so
        // the two can be compared directly.
        print("    %-*u 0x%08X ", width, i, placed->offset - lo);
        if (listing) {
            char pos[32];
            // The length returned by snprintf gives the blanks still needed to fill the column.
            const int len = snprintf(pos, sizeof pos, "(%u,%u)", objreloc_getLine(r), objreloc_getColumn(r));
            print("%s%*s 0x%08X %6u ", pos, l - len, "", objreloc_getData(r), objreloc_getDigits(r));
        }
        const uint32_t size = objreloc_getSize(r);
        // All four unit texts are five characters long, which keeps the type column aligned for
        // singular and plural.
        const char *unit = objreloc_isBitField(r) ? (size == 1 ? "bit  " : "bits ") : (size == 1 ? "byte " : "bytes");
        const char *operand = objreloc_operandText(r);
        print("%2u %s %-11s %s\n", size, unit, objreloc_kindName(objreloc_getType(r)), operand ? operand : "");
    }
    return rule();
}

bool dump_t::functions()
{
    vec_t *list = names(objcode_getFunctionNames(o));
    if (!list)
        return false;
    const int w = int(o->functions.namewidth);
    print("%u FUNCTIONS\n", vec_size(list));
    rule();
    each(list, objcode_findFunction, [&](objfunc_t *f) {
        char sig[16], args[16], locals[16];
        snprintf(sig, sizeof sig, "0x%04X", unsigned(objfunc_getSignature(f)));
        snprintf(args, sizeof args, "%u", objfunc_getArgsSize(f));
        snprintf(locals, sizeof locals, "%u", objfunc_getLocalsSize(f));
        // One flag covers both sizes, so either both numbers are shown or both are "(unknown)".
        const bool sizes = objfunc_hasSizes(f);
        print("%-*s         signature: %s\n", w, objfunc_getName(f), objfunc_hasSignature(f) ? sig : "(none)");
        print("%*s           is root: %s\n", w, "", objfunc_isRoot(f) ? "yes" : "no");
        print("%*s     address taken: %s\n", w, "", objfunc_isAddressTaken(f) ? "yes" : "no");
        print("%*s         args size: %s\n", w, "", sizes ? args : "(unknown)");
        print("%*s       locals size: %s\n", w, "", sizes ? locals : "(unknown)");
        print("%*s            breaks: (%u)", w, "", objfunc_countBreaks(f));
        for (uint32_t k = 0; k < objfunc_countBreaks(f); k++)
            print(" %s", objfunc_getName(objfunc_getBreak(f, k)));
        // The newline leads the format because the list before it has a varying length and leaves
        // its line open. The same holds for the three lists below.
        print("\n%*s      direct calls: (%u)", w, "", objfunc_countCalls(f));
        for (uint32_t k = 0; k < objfunc_countCalls(f); k++)
            print(" %s", objfunc_getName(objfunc_getCall(f, k)));
        print("\n%*s  direct arg calls: (%u)", w, "", objfunc_countArgCalls(f));
        for (uint32_t k = 0; k < objfunc_countArgCalls(f); k++)
            print(" %s", objfunc_getName(objfunc_getArgCall(f, k)));
        print("\n%*s    indirect calls: (%u)", w, "", objfunc_countIndirectCalls(f));
        for (uint32_t k = 0; k < objfunc_countIndirectCalls(f); k++)
            print(" 0x%04X", unsigned(objfunc_getIndirectCall(f, k)));
        print("\n%*sindirect arg calls: (%u)", w, "", objfunc_countIndirectArgCalls(f));
        for (uint32_t k = 0; k < objfunc_countIndirectArgCalls(f); k++)
            print(" 0x%04X", unsigned(objfunc_getIndirectArgCall(f, k)));
        print("\n");
        rule();
    });

    const uint32_t pairs = objcode_countSigargs(o);
    print("%u INDIRECT ARG CALLS BY INDIRECT CALLS\n", pairs);
    rule();
    uint16_t previous = 0;
    for (uint32_t i = 0; ok && i < pairs; i++) {
        uint16_t caller, callee;
        if (!objcode_getSigarg(o, i, &caller, &callee))
            return fail();
        // The caller is printed only at the start of a run of equal callers; later lines get
        // blanks of the same width. Pairs (0x12,0x34) and (0x12,0x56) give "0x0012 -> 0x0034",
        // then only "-> 0x0056". The test for i == 0 is needed because a first caller of 0 would
        // equal the initial value of previous.
        if (i == 0 || caller != previous)
            print("\t0x%04X", unsigned(caller));
        else
            print("\t      ");
        print(" -> 0x%04X\n", unsigned(callee));
        previous = caller;
    }
    if (pairs)
        rule();

    const uint32_t lists = objcode_countAlignLists(o);
    print("%u FUNCTION ALIGNMENT LISTS\n", lists);
    rule();
    for (uint32_t k = 0; ok && k < lists; k++) {
        print("%8u)  ", k);
        const uint32_t n = objcode_countAlignListFunctions(o, k);
        for (uint32_t j = 0; j < n; j++)
            print(" %s", objfunc_getName(objcode_getAlignListFunction(o, k, j)));
        if (!n)
            print(" (empty)");
        print("\n");
    }
    if (lists)
        rule();

    print("FUNCTION ENVIRONMENT\n");
    rule();
    const std::string unset = "(unspecified)";
    // The string is built only if the value is present, since a std::string must not be made from
    // null. The quotes let an empty prefix, shown as "", be told from an unspecified one.
    auto quoted = [&](bool has, const char *s) { return has ? "\"" + std::string(s) + "\"" : unset; };
    print("         data psect: %s\n", objcode_hasDataPsect(o) ? objcode_getDataPsect(o) : unset.c_str());
    print("  arg symbol prefix: %s\n", quoted(objcode_hasArgPrefix(o), objcode_getArgPrefix(o)).c_str());
    print("local symbol prefix: %s\n", quoted(objcode_hasLocalPrefix(o), objcode_getLocalPrefix(o)).c_str());
    if (objcode_hasMaxCallDepth(o))
        print(" maximum call-depth: %u\n", objcode_getMaxCallDepth(o));
    else
        print(" maximum call-depth: %s\n", unset.c_str());
    return rule();
}

bool dump_t::listing(bool relocs)
{
    objtext_t *text = objcode_getListingText(o);
    // Without listing text the section shows the requested input and output names instead, and no
    // relocation table follows.
    if (!objtext_getByteCount(text)) {
        const uint32_t n = objcode_countListings(o);
        // At least 5, the length of the title "input".
        const int w = o->listings.namewidth < 5 ? 5 : int(o->listings.namewidth);
        print("%u FIXUP RELOCATABLE LISTING REQUESTS\n", n);
        rule();
        if (!n)
            return ok;
        print(" %*s -> output\n", w, "input");
        rule();
        for (uint32_t i = 0; ok && i < n; i++)
            print(" %*s -> %s\n", w, objcode_getListingInput(o, i), objcode_getListingOutput(o, i));
        return rule();
    }
    // The line column holds the largest line number but is never narrower than its title "Line".
    const int d = digits(o->listing.line) < 4 ? 4 : int(digits(o->listing.line));
    print("LISTING TEXT\n");
    rule();
    print("%*s | Text\n", d, "Line");
    rule();
    unsigned line = 1;
    print("%*u |", d, line);
    const uint32_t hi = objtext_getHiAddr(text);
    // A 64-bit counter, so the loop also ends when hi is the largest 32-bit address.
    for (uint64_t at = 0; ok && at <= hi; at++) {
        const uint8_t b = objtext_getByte(text, static_cast<uint32_t>(at));
        // fputc bypasses print, so ok is set by hand. The loop condition ensures that this never
        // overwrites an earlier failure.
        ok = fputc(b, out) != EOF;
        // The number for the next line is printed as soon as a newline has been written. Text that
        // ends in a newline therefore closes with one more numbered, empty line.
        if (b == '\n')
            print("%*u |", d, ++line);
    }
    print("\n");
    rule();
    if (relocs)
        reloc_table(text, true);
    return ok;
}

} // namespace

bool objcode_dump(objcode_t *obj, unsigned section, FILE *out)
{
    // Without a model there is no error list to add to, so only the result tells of the failure.
    if (!obj)
        return false;
    if (!out) {
        objerr_add(objcode_getErrors(obj), OBJERR_NULL);
        return false;
    }
    objcode_t *o = obj;
    DB_ASSERT(o->records.initd);
    dump_t d{o, out};
    // Selector 0 and those above 12 mean everything. The output order is that of the calls below,
    // not of the selector numbers.
    const bool all = section == OBJDUMP_ALL || section > OBJDUMP_LISTING_RELOCS;
    auto want = [&](unsigned s) { return all || section == s; };
    if (want(OBJDUMP_RECORDS))
        d.records();
    if (d.ok && want(OBJDUMP_IDENTITY))
        d.identity();
    if (d.ok && want(OBJDUMP_START))
        d.start();
    if (d.ok && want(OBJDUMP_PSECTS))
        d.psects();
    if (d.ok && want(OBJDUMP_SEGMENTS))
        d.segments();
    if (d.ok && want(OBJDUMP_SPACES))
        d.spaces();
    if (d.ok && want(OBJDUMP_SYMBOLS))
        d.symbols();
    // Two selectors lead to this section. Tables are left out only for OBJDUMP_TEXT itself, so a
    // full dump includes them. The listing below follows the same pattern.
    if (d.ok && (all || section == OBJDUMP_TEXT || section == OBJDUMP_TEXT_RELOCS))
        d.text(section != OBJDUMP_TEXT);
    if (d.ok && want(OBJDUMP_FUNCTIONS))
        d.functions();
    if (d.ok && (all || section == OBJDUMP_LISTING || section == OBJDUMP_LISTING_RELOCS))
        d.listing(section != OBJDUMP_LISTING);
    // The results of the section calls are ignored above because each failure is also kept in
    // d.ok.
    return d.ok;
}
