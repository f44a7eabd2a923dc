/*
 * Collects numbered errors with their context in a list and turns them into text on request.
 * objerr_add takes an entry from the list's cache, fills it from its variable arguments and
 * appends it to the vector. context_of decides which arguments a code carries, and objerr_toString
 * asks the same function which fields to print, so storing and formatting stay in step. Clearing
 * hands the entries back to the cache, which lives as long as the list.
 */
#include "objerr.h"

#include <cstdarg>
#include <cstdlib>

#include "alloc.h"
#include "freecache.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Indexed directly by error code, so the order must be that of objerr_code_t: entry 10, for
// example, is the text for OBJERR_BAD_INDEX.
const char *const messages[] = {
    "Okay mate, no errors",
    "Null pointer",
    "Memory allocation failure",
    "General File IO error",
    "Bad object-code record id",
    "Excess object-code record data",
    "Bad byte-ordering specification",
    "IO error with object-code record length",
    "IO error with object-code record type",
    "IO error with object-code record data",
    "Bad index specified",
    "Record contains insuffient data",
    "Symbol type is incompatible",
    "Symbol flag(s) is/are incompatible",
    "Invalid psect relocatibility",
    "Invalid psect delta",
    "Invalid psect class",
    "Invalid psect bounds",
    "Invalid psect",
    "Invalid FNINFO entry type",
    "Object-code contains differing IDENT records",
    "Object-code version is unsupported",
    "Error reading object-code symbol information",
    "Error reading object-code psect information",
    "Error reading object-code text data information",
    "Error reading object-code listing text data",
    "Error reading object-code start/entry-point information",
    "Error reading object-code segment information",
    "Error reading object-code function information",
    "Error reading object-code listing information",
    "Error reading object-code relocation information",
    "Error generating an IDENT record",
    "Error generating an END record",
    "Error generating a SYM/XSYM record",
    "Error generating a PSECT record",
    "Error generating a XPSECT record",
    "Error generating a PSECTLIM record",
    "Error generating a PSECTBOUND record",
    "Error generating a TEXT record",
    "Error generating a LR_TEXT record",
    "Error generating a START record",
    "Error generating a SEGMENT record",
    "Error generating a SIGNAT record",
    "Error generating a FNINFO record",
    "Error generating a FNALIGN record",
    "Error generating a CODELIMIT record",
    "Error generating a FNCONF record",
    "Error generating a DABS record",
    "Error generating a LISTRELOC record",
    "Error generating a RELOC record",
    "Clash in psect text data",
    "Invalid function-break relation",
    "Invalid root function relation",
    "Invalid memory-space",
    "Invalid operator for a complex relocation expression",
    "Invalid relocation type",
    "Invalid relocation size",
    "Invalid listing relocation digits",
    "Missing text-data",
    "Text-data relocation specification clash",
    "Invalid relocation specification",
};
// Catches a code added without a text or the reverse. It compares only the counts, so two swapped
// texts would go unnoticed.
static_assert(sizeof messages / sizeof messages[0] == OBJERR__LAST + 1);

// The context each code carries, which fixes both its arguments and its text.
enum context_t {
    CTX_NONE,
    CTX_FILEPOS,     // number
    CTX_ID,          // number
    CTX_SIZE,        // number2, number
    CTX_SYMBOL,      // number, number2, detail
    CTX_PSECT,       // number, name, detail
    CTX_SEGMENT,     // number, name, detail
    CTX_READ,        // number, detail
    CTX_GENERATE,    // number, detail
    CTX_CLASH,       // name, number
};

// Maps a code to its context. Changing a case here changes what objerr_add reads from its callers,
// so all calls with that code must change along with it.
context_t context_of(uint32_t code)
{
    switch (code) {
    case 3: case 7: case 8: case 9:
        return CTX_FILEPOS;
    case 4: case 19: case 54:
        return CTX_ID;
    case 5:
        return CTX_SIZE;
    case 22:
        return CTX_SYMBOL;
    case 23: case 24:
        return CTX_PSECT;
    case 27:
        return CTX_SEGMENT;
    case 25: case 26: case 28: case 29: case 30:
        return CTX_READ;
    case 50:
        return CTX_CLASH;
    default:
        // 32 is left out on purpose of the range: OBJERR_GEN_END carries no arguments, unlike its
        // neighbours.
        if (code == 31 || (code >= 33 && code <= 49))
            return CTX_GENERATE;
        return CTX_NONE;
    }
}

// Null stays null, so a caller may pass no name or detail; or_null supplies the visible text when
// the entry is formatted.
const char *intern(const char *s)
{
    return s ? strcache_dup(s) : nullptr;
}

const char *or_null(const char *s)
{
    return s ? s : "(null)";
}

} // namespace

// The zeroed block starts last at 0, which is OBJERR_OK, so a new list reports no error.
objerr_t *objerr_new()
{
    objerr_t *list = static_cast<objerr_t *>(alloc_zeroed(sizeof *list));
    list->entries = vec_new();
    list->cache = freecache_new(sizeof(objerr_entry_t), 10);
    return list;
}

int objerr_free(objerr_t *list)
{
    if (!list)
        return 0;
    // The entries must go back to the cache while both the vector and the cache still exist, so
    // clearing comes first.
    objerr_clear(list);
    vec_free(list->entries);
    freecache_free(list->cache);
    free(list);
    return 0;
}

void objerr_add(objerr_t *list, uint32_t code, ...)
{
    // A list at the limit drops further errors silently and leaves last as it was.
    if (!list || code == OBJERR_OK || vec_size(list->entries) >= 0xFFFFFFFEu)
        return;
    objerr_entry_t *e = static_cast<objerr_entry_t *>(freecache_alloc(list->cache));
    e->code = code;
    e->message = objerr_text(code);
    // For an unknown code the argument types are not known either, so nothing is read and the
    // entry keeps just its code and the text "Unknown".
    if (code <= OBJERR__LAST) {
        va_list ap;
        va_start(ap, code);
        // Each va_arg must match the type and position of what the caller passed, otherwise the
        // behaviour is undefined. The reads are separate statements because their order matters.
        switch (context_of(code)) {
        case CTX_NONE:
            break;
        case CTX_FILEPOS:
            // The caller must pass a long here; a plain int is not enough.
            e->number = static_cast<uint32_t>(va_arg(ap, long));
            break;
        case CTX_ID:
            e->number = va_arg(ap, unsigned);
            break;
        case CTX_SIZE:
            // The header length comes first in the call but is stored in number2.
            e->number2 = va_arg(ap, unsigned);
            e->number = va_arg(ap, unsigned);
            break;
        case CTX_SYMBOL:
            e->number = va_arg(ap, unsigned);
            e->number2 = va_arg(ap, unsigned);
            e->detail = intern(va_arg(ap, const char *));
            break;
        case CTX_PSECT:
        case CTX_SEGMENT:
            e->number = va_arg(ap, unsigned);
            e->name = intern(va_arg(ap, const char *));
            e->detail = intern(va_arg(ap, const char *));
            break;
        case CTX_READ:
        case CTX_GENERATE:
            e->number = va_arg(ap, unsigned);
            e->detail = intern(va_arg(ap, const char *));
            break;
        case CTX_CLASH:
            // Here the name precedes the number, the reverse of the psect and segment contexts.
            e->name = intern(va_arg(ap, const char *));
            e->number = va_arg(ap, unsigned);
            break;
        }
        va_end(ap);
    }
    vec_add(list->entries, e);
    list->last = code;
}

uint32_t objerr_count(const objerr_t *list)
{
    return list ? vec_size(list->entries) : 0;
}

// Returns the entry by value, so its fields can still be read after the list is cleared. For a bad
// index the message stays null, but objerr_toString still works on the result because it looks the
// text up by code.
objerr_entry_t objerr_get(const objerr_t *list, uint32_t index)
{
    objerr_entry_t out = {};
    if (!list || index >= vec_size(list->entries)) {
        out.code = OBJERR_BAD_INDEX;
        return out;
    }
    return *static_cast<const objerr_entry_t *>(vec_elementAt(list->entries, index));
}

uint32_t objerr_lastCode(const objerr_t *list)
{
    return list ? list->last : 0;
}

// The code is unsigned, so one upper bound is enough to keep the index inside the table.
const char *objerr_text(uint32_t code)
{
    return code <= OBJERR__LAST ? messages[code] : "Unknown";
}

// Codes without context return the fixed message itself; the others get a newly formatted string
// from the string cache. The text depends on the code and the context fields, not on the stored
// message.
const char *objerr_toString(const objerr_entry_t *e)
{
    if (!e)
        return nullptr;
    const char *msg = objerr_text(e->code);
    if (e->code > OBJERR__LAST)
        return msg;
    switch (context_of(e->code)) {
    case CTX_NONE:
        return msg;
    case CTX_FILEPOS:
        return strcache_printf("%s: file pos %ld", msg, static_cast<long>(e->number));
    case CTX_ID:
        return strcache_printf("%s, id = %d", msg, static_cast<int>(e->number));
    case CTX_SIZE:
        // Header length 20 and data size 24 end the line with "header = 20 size = 24".
        return strcache_printf("%s, header = %u size = %d", msg, e->number2, static_cast<int>(e->number));
    case CTX_SYMBOL:
        return strcache_printf("%s: record %u, symbol %u - %s", msg, e->number, e->number2, or_null(e->detail));
    case CTX_PSECT:
        return strcache_printf("%s: record %u, psect \"%s\" - %s", msg, e->number, or_null(e->name),
                               or_null(e->detail));
    case CTX_SEGMENT:
        return strcache_printf("%s: record %u, segment \"%s\" - %s", msg, e->number, or_null(e->name),
                               or_null(e->detail));
    case CTX_READ:
        return strcache_printf("%s: record %u - %s", msg, e->number, or_null(e->detail));
    case CTX_GENERATE:
        return strcache_printf("%s: record %u = %s", msg, e->number, or_null(e->detail));
    case CTX_CLASH:
        // The address is printed in hex: name "text" and number 496 give "text @ 0x1F0" after the
        // message.
        return strcache_printf("%s: %s @ 0x%X", msg, or_null(e->name), e->number);
    }
    return msg;
}

void objerr_clear(objerr_t *list)
{
    if (!list)
        return;
    // Entries are released before vec_clear forgets the pointers to them. The list can be filled
    // again afterwards.
    for (uint32_t i = 0; i < vec_size(list->entries); i++)
        freecache_release(list->cache, vec_elementAt(list->entries, i));
    vec_clear(list->entries);
    list->last = 0;
}

int objerr_print(const objerr_t *list, FILE *out)
{
    if (!out)
        return 0;
    // A missing list counts as 0 and takes the "Empty" branch, so the loop below never sees a null
    // list. The result is 0 only without a stream.
    uint32_t n = objerr_count(list);
    if (n == 0) {
        fputs("Empty\n", out);
        return 1;
    }
    for (uint32_t i = 0; i < n; i++) {
        const objerr_entry_t *e = static_cast<const objerr_entry_t *>(vec_elementAt(list->entries, i));
        fprintf(out, "[%u] %s\n", i, e ? objerr_toString(e) : "(null)");
    }
    return 1;
}
