// The engine's option parsers: each recognises its option word, sets the
// kind and executor first (so that a malformed option gets its own help),
// then reads the rest into the argument's payload.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "fileid.h"
#include "objformat.h"
#include "osdep_path.h"
#include "romforge_internal.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// The text after the option word, or null when the text is some other
// option. *plus tells whether the text began with '+'.
const char *match_word(const romforge_arg_t *arg, const char *word, bool *plus)
{
    // The bool counts as 0 or 1, so p steps over a leading '+' and otherwise stays put. The
    // comparison ignores case and covers the word alone. Whatever follows it is accepted here, so
    // "-sizeX" still matches "-size" and the caller has to judge the rest.
    const char *p = arg->str;
    *plus = *p == '+';
    p += *plus;
    size_t n = strlen(word);
    return strncasecmp(p, word, n) == 0 ? p + n : nullptr;
}

// Matches the word and claims the argument for the kind; options that take
// no '+' warn about it and go on as without it.
const char *claim(romforge_arg_t *arg, const char *word, uint32_t kind, romforge_do_fn exec, bool plusOk,
                  bool *plus = nullptr)
{
    bool given;
    const char *rest = match_word(arg, word, &given);
    // On a mismatch the argument is left untouched, so the next parser in line can still try it.
    if (!rest)
        return nullptr;
    // From here on the argument belongs to this kind, even if the rest of the text turns out
    // malformed.
    arg->id = kind;
    arg->exec = exec;
    if (given && !plusOk)
        argWarning(arg, "'+' prefix is not supported by %s", word);
    if (plus)
        *plus = given;
    return rest;
}

// Reads "=" right after the word.
bool expect_equals(romforge_arg_t *arg, const char *&p)
{
    if (*p != '=') {
        argError(arg, "malformed option");
        return false;
    }
    p++;
    return true;
}

// Runs scanValue on the text at p. Both p and value change only on success, so after a failure p
// still points at the text that was refused. Callers return on false without a message of their
// own.
bool read_value(romforge_arg_t *arg, const char *&p, const char *what, uint32_t maxBytes, int radix,
                uint64_t &value)
{
    // The initialiser is positional and must follow the field order of romforge_scanvalue_t. The
    // same holds for the requests built in read_range and read_hex.
    romforge_scanvalue_t req = {arg, what, p, maxBytes, radix, 0, false, nullptr};
    scanValue(&req);
    if (req.error)
        return false;
    value = req.value;
    p = req.end;
    return true;
}

// The counterpart of read_value for address ranges. It does not compare the two ends; callers do
// that through ordered or a check of their own.
bool read_range(romforge_arg_t *arg, const char *&p, int radix, uint64_t &start, uint64_t &end)
{
    romforge_scanrange_t req = {arg, p, radix, 0, 0, false, nullptr};
    scanRange(&req);
    if (req.error)
        return false;
    start = req.start;
    end = req.end;
    p = req.endPos;
    return true;
}

// Returns the bytes in the order written, or null on failure with p unmoved. The caller owns the
// array and must free it or hand it on. The policy decides what becomes of an odd number of
// digits.
bytearray_t *read_hex(romforge_arg_t *arg, const char *&p, const char *what, uint32_t policy)
{
    romforge_scanhex_t req = {arg, what, p, policy, nullptr, false, nullptr};
    scanHexCode(&req);
    if (req.error)
        return nullptr;
    p = req.end;
    return req.bytes;
}

// The usual last step of a parser: anything left over after the last sub-option turns an otherwise
// good option into an error.
int garbage_at_end(romforge_arg_t *arg, const char *p)
{
    if (!*p)
        return MATCH_OK;
    argError(arg, "garbage (\"%s\") at the end of option", p);
    return MATCH_ERROR;
}

// A range whose end lies before its start is refused here, where the option
// can be named, rather than failing at run time.
bool ordered(romforge_arg_t *arg, uint64_t start, uint64_t end)
{
    if (end >= start)
        return true;
    argError(arg, "end address must be >= start address");
    return false;
}

// The cast is needed because tolower is undefined for negative values other than EOF, which a
// plain char above 0x7F can be.
int lower(char c)
{
    return tolower(static_cast<unsigned char>(c));
}

// ---- input files ----------------------------------------------------------------

bool read_file_type(romforge_arg_t *arg, const char *&p, char &type)
{
    char c = *p;
    if (!c || c == ',') {
        argError(arg, "missing input file-type");
        return false;
    }
    char t = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (t != 'H' && t != 'O') {
        argError(arg, "unknown input file-type ('%c') specified", c);
        return false;
    }
    // A type of 0 means none was given yet. Repeating the same letter is accepted, and only a
    // different one conflicts, so "tHth" passes while "tHtO" is refused.
    if (type && type != t) {
        argError(arg, "conflicting input file-types ('%c' and '%c') have been specified", c, type);
        return false;
    }
    type = t;
    p++;
    return true;
}

// The specifiers before the comma of an input-file text.
bool read_infile_specs(romforge_arg_t *arg, const char *p, const char *comma, ihex_readspec_t *spec, char &type)
{
    bool haveRange = false, haveOffset = false;
    // Specifiers may come in either order and follow each other without a separator; each reader
    // moves p past its own value. An empty list, with the comma first, passes at once.
    while (p < comma) {
        char c = static_cast<char>(lower(*p++));
        if (c == 'r') {
            if (haveRange) {
                argError(arg, "can only specify one range");
                return false;
            }
            uint64_t start, end;
            if (!read_range(arg, p, RADIX_16, start, end))
                return false;
            if (end < start) {
                argError(arg, "end address must be >= start address");
                return false;
            }
            haveRange = true;
            // Clearing the error first makes sure that a HEX_EBELOWZERO seen below comes from
            // these calls and not from an earlier one.
            hex_clearErrno();
            ihex_readspec_setEnd(spec, end);
            // Range and offset can arrive in either order, and it takes both to tell whether data
            // would land below address 0. That is why this call and ihex_readspec_setOffset below
            // both test for it.
            if (!ihex_readspec_setStart(spec, start)) {
                if (hex_errno() == HEX_EBELOWZERO) {
                    argError(arg, "offset would place data below address 0");
                    return false;
                }
                alert(4);
            }
        } else if (c == 's') {
            if (haveOffset) {
                argError(arg, "can only specify one offset");
                return false;
            }
            uint64_t v;
            if (!read_value(arg, p, "offset", 4, RADIX_DEFAULT_16, v))
                return false;
            // Four bytes read as a positive number may not fit the signed
            // offset; it must not turn into a shift downwards.
            auto offset = static_cast<int64_t>(v);
            if (offset > INT32_MAX || offset < INT32_MIN) {
                argError(arg, "offset is too wide, it must be <= %d bytes", 4);
                return false;
            }
            haveOffset = true;
            hex_clearErrno();
            if (!ihex_readspec_setOffset(spec, static_cast<int32_t>(offset))) {
                if (hex_errno() == HEX_EBELOWZERO) {
                    argError(arg, "offset would place data below address 0");
                    return false;
                }
                alert(4);
            }
        } else if (c == 't') {
            if (!read_file_type(arg, p, type))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// ---- -FIND ------------------------------------------------------------------

// The grammar the three find kinds share, up to the first character that
// is none of its sub-options; p is left there.
bool initFindArg(romforge_arg_t *arg, const char *&p, bool plus)
{
    if (plus)
        argWarning(arg, "'+' prefix is not supported by -find");
    if (!expect_equals(arg, p))
        return false;
    bytearray_t *codes = read_hex(arg, p, "search-code", NIBBLE_FIRST_TRUNCATE);
    if (!codes)
        return false;
    // Codes are written with the most significant byte first but kept in memory order, lowest
    // address first: 1234 is read as 12 34 and becomes 34 12. The mask is reversed in the same
    // way, so that index i means the same byte in both.
    bytearray_reverse(codes);
    bytearray_t *masks = nullptr;
    bool haveRange = false, haveAlign = false;
    uint64_t start = 0, end = 0, align = 1;
    arg->find.title = "OPCode";
    bool ok = true;
    // Sub-options are accepted in any order until a character that is none of them, such as the
    // comma of ",delete" or the end of the text. Errors only clear ok, so that every path reaches
    // the clean-up of codes and masks at the bottom.
    for (bool more = true; ok && more;) {
        switch (lower(*p)) {
        case 'm':
            p++;
            if (masks) {
                argError(arg, "can only specify one code-mask");
                ok = false;
            } else if (!(masks = read_hex(arg, p, "search-mask", NIBBLE_FIRST_TRUNCATE))) {
                // The mask is compared with the codes, which are already complete because they
                // come first in the option. Equal lengths are what allow the loop at the end to
                // index both arrays with the same i.
                ok = false;
            } else if (bytearray_count(masks) != bytearray_count(codes)) {
                argError(arg, "the search-mask must have the same length as the find-code");
                ok = false;
            } else {
                bytearray_reverse(masks);
            }
            break;
        case '/':
            p++;
            if (haveAlign) {
                argError(arg, "can only specify the search-alignment once");
                ok = false;
            } else {
                ok = read_value(arg, p, "alignment", 4, RADIX_DEFAULT_16, align);
                // aligned records that an alignment was given explicitly, which the default of 1
                // would not show.
                haveAlign = arg->find.aligned = ok;
            }
            break;
        case '@':
            p++;
            // Unlike the mask and the alignment, a second range is not refused; it replaces the
            // first.
            ok = read_range(arg, p, RADIX_DEFAULT_16, start, end);
            haveRange = ok;
            break;
        case 'w':
            p++;
            arg->find.warn = true;
            break;
        case 't': {
            p++;
            // The title runs to the next comma or to the end of the text and may hold any other
            // character, sub-option letters included. It therefore ends the loop: a title must be
            // the last sub-option before a ",delete" or ",replace" tail.
            const char *comma = strchr(p, ',');
            size_t n = comma ? static_cast<size_t>(comma - p) : strlen(p);
            if (n == 0) {
                argError(arg, "title is an empty string");
                ok = false;
                break;
            }
            // The '#' replacement works on a private copy, so the string held by the cache is not
            // altered. The finished title goes back into the cache with quotes around it, and the
            // copy is freed.
            char *title = strdup(strcache_ndup(p, n));
            for (char *c = title; *c; c++)
                if (*c == '#')
                    *c = ' ';
            arg->find.title = strcache_printf("\"%s\"", title);
            free(title);
            p += n;
            more = false;
            break;
        }
        default:
            more = false;
            break;
        }
    }
    // The checks that need the whole option run only now, since the range and the alignment may
    // appear anywhere in it.
    if (ok && !haveRange) {
        argError(arg, "no address range specified");
        ok = false;
    }
    if (ok)
        ok = ordered(arg, start, end);
    if (ok && align == 0) {
        argError(arg, "cannot have a search-alignment of 0");
        ok = false;
    }
    if (ok && bytearray_count(codes) == 0) {
        argError(arg, "no search codes specified");
        ok = false;
    }
    // The spec is built only when everything has passed, so a failed parse never sets
    // arg->find.spec. Code that uses it, such as read_replacement, must run after this function
    // has succeeded.
    if (ok) {
        findspec_t *spec = findspec_new();
        findspec_setEnd(spec, end);
        findspec_setStart(spec, start);
        findspec_setAlignment(spec, static_cast<uint32_t>(align));
        // Without a mask each code byte is paired with 0xFF, which has all of its bits set.
        for (uint32_t i = 0; i < bytearray_count(codes); i++)
            findspec_addMaskedCode(spec, bytearray_get(codes, i), masks ? bytearray_get(masks, i) : 0xFF);
        arg->find.spec = spec;
    }
    bytearray_free(codes);
    if (masks)
        bytearray_free(masks);
    return ok;
}

// Whether the text is a -FIND option with the sub-option word in it.
bool find_with(const romforge_arg_t *arg, const char *word)
{
    bool plus;
    if (!match_word(arg, "-find", &plus))
        return false;
    // The search runs over a lower-case form of the whole text, so ",DELETE" counts too. A title
    // cannot hide the word, because titles stop at a comma and the words looked for begin with
    // one.
    return strstr(strcache_lower(arg->str), word) != nullptr;
}

// The sub-option word of a delete or replace tail; the error names it.
bool expect_tail(romforge_arg_t *arg, const char *&p, const char *word)
{
    size_t n = strlen(word);
    if (strncasecmp(p, word, n) != 0) {
        // The word is passed with its leading comma, and word + 1 leaves that comma out of the
        // message.
        argError(arg, "garbage (\"%s\") before \"%s\" sub-option", p, word + 1);
        return false;
    }
    p += n;
    return true;
}

// The replacement code or mask, in memory order, of the search code's length.
bytearray_t *read_replacement(romforge_arg_t *arg, const char *&p, const char *what, const char *lengthError)
{
    bytearray_t *bytes = read_hex(arg, p, what, NIBBLE_FIRST_TRUNCATE);
    if (!bytes)
        return nullptr;
    // The length is compared with the codes stored in the find spec, so initFindArg must have
    // succeeded before. A replacement of another length is freed here and never reaches the
    // argument.
    if (bytearray_count(bytes) != findspec_countSearchCodes(arg->find.spec)) {
        argError(arg, "%s", lengthError);
        bytearray_free(bytes);
        return nullptr;
    }
    bytearray_reverse(bytes);
    return bytes;
}

// ---- -CK --------------------------------------------------------------------

struct ck_options_t {
    // Indexed by the option character in lower case. It has no initialiser of its own, so the
    // struct must be created with {} to start out all false.
    bool has[128];
    // The values hold what was read, sign included: a negative number is stored in its unsigned
    // 64-bit form and cast back where the sign matters. skipBytes and codeBase start at 1, which
    // is what "s" and "t" mean without a ".n" suffix.
    uint64_t offset, dest, algorithm, xorValue, poly, revWidth, skipWidth, skipBytes = 1, width;
    uint64_t codeBase = 1;
    bytearray_t *codes = nullptr;
};

bool seen(const ck_options_t &o, char c)
{
    return o.has[static_cast<unsigned char>(c)];
}

// Tells whether size bytes from dest touch the inclusive range start..end; a size of 0 counts as
// one byte. For the range 0x100..0x1FF, four bytes at 0x1FE end at 0x201 and overlap, while four
// bytes at 0x200 do not.
bool overlaps(uint64_t start, uint64_t end, uint64_t dest, uint32_t size)
{
    uint64_t last = dest + (size ? size - 1 : 0);
    return dest <= end && last >= start;
}

// Collects the options after the range into o without judging their values; build_ckspec does that
// once all are known. None of the option letters is a hexadecimal digit, so the next option can
// follow a hexadecimal value directly.
bool read_ck_options(romforge_arg_t *arg, const char *p, ck_options_t &o)
{
    while (*p) {
        int c = lower(*p);
        const char *again = nullptr;
        // This first switch also guards the array: any character it does not list is refused
        // before o.has[c] is touched, which keeps the index below 128.
        switch (c) {
        case '+': again = "can only specify one offset"; break;
        case '@': again = "can only specify one destination address"; break;
        case 'g': again = "can only specify one checksum algorithm"; break;
        case 'o': again = "can only specify one xor value"; break;
        case 'p': again = "can only specify one polynomial"; break;
        case 'r': again = "can only specify one reverse-word width"; break;
        case 's': again = "can only specify one skip-word width"; break;
        case 't': again = "can only specify one trailing code-sequence"; break;
        case 'w': again = "can only specify one result width"; break;
        default:
            argError(arg, "cannot interpret \"%s\"", p);
            return false;
        }
        if (o.has[c]) {
            argError(arg, "%s", again);
            return false;
        }
        o.has[c] = true;
        p++;
        bool ok = true;
        switch (c) {
        case '+': ok = read_value(arg, p, "offset", 8, RADIX_DEFAULT_16, o.offset); break;
        case '@': ok = read_value(arg, p, "result destination", 8, RADIX_DEFAULT_16, o.dest); break;
        case 'g': ok = read_value(arg, p, "algorithm", 4, RADIX_10, o.algorithm); break;
        case 'o': ok = read_value(arg, p, "xor value", 8, RADIX_DEFAULT_16, o.xorValue); break;
        case 'p': ok = read_value(arg, p, "polynomial", 8, RADIX_DEFAULT_16, o.poly); break;
        case 'r': ok = read_value(arg, p, "reverse-word width", 4, RADIX_10, o.revWidth); break;
        case 'w': ok = read_value(arg, p, "result width", 4, RADIX_10, o.width); break;
        case 's':
            ok = read_value(arg, p, "skip-word width", 4, RADIX_10, o.skipWidth);
            // The part after the dot is optional. "s4.2" gives a width of 4 and 2 skip bytes,
            // while "s4" keeps the default of 1.
            if (ok && *p == '.') {
                p++;
                ok = read_value(arg, p, "skip bytes", 4, RADIX_10, o.skipBytes);
            }
            break;
        case 't':
            // The array is stored in o straight away, so that parseCHECKSUM can free it even when
            // a later option fails.
            ok = (o.codes = read_hex(arg, p, "trailing code bytes", NIBBLE_FIRST_TRUNCATE)) != nullptr;
            if (ok && *p == '.') {
                p++;
                ok = read_value(arg, p, "code base", 4, RADIX_10, o.codeBase);
            }
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// The checksum request the options describe, checked in the fixed order.
bool build_ckspec(romforge_arg_t *arg, uint64_t start, uint64_t end, const ck_options_t &o, bool plus)
{
    if (!seen(o, 'g')) {
        argError(arg, "no checksum algorithm specified");
        return false;
    }
    // The algorithm number may be negative, and the sign is part of it: 5 and -5 are told apart
    // when the spec is created.
    auto algorithm = static_cast<int32_t>(o.algorithm);
    ckspec_t *spec = ckspec_new(algorithm);
    if (!spec) {
        argError(arg, "unknown/unsupported checksum algorithm (%d)", algorithm);
        return false;
    }
    // The spec is attached before the remaining checks, so after a later failure it is still
    // reachable through the argument.
    arg->checksum.spec = spec;
    ckspec_setNote(spec, true, arg);
    hex_clearErrno();
    if (seen(o, 'w')) {
        // The sign of the width selects the byte order and its magnitude the size: "w4" asks for a
        // big-endian result of 4 bytes, "w-4" for a little-endian one.
        auto w = static_cast<int64_t>(o.width);
        int64_t magnitude = w < 0 ? -w : w;
        // For these two algorithms the width is given in bits, and each has just one size. Another
        // number only draws a warning and is replaced: 256 bits become 32 bytes and 160 bits
        // become 20. The sign still picks the byte order.
        if (algorithm == 10 || algorithm == 11) {
            int64_t bits = algorithm == 10 ? 256 : 160;
            if (magnitude != bits)
                argWarning(arg, "unsupported SHA digest bit-size (%d); defaulting to %d", static_cast<int>(magnitude),
                           static_cast<int>(bits));
            magnitude = bits / 8;
        }
        ckspec_setRange(spec, start, end);
        uint32_t lo = ckspec_getMinResultWidth(spec), hi = ckspec_getMaxResultWidth(spec);
        if (magnitude < lo || magnitude > hi) {
            argError(arg, "result width for specified algorithm (%d) must be >= %u and <= %u bytes", algorithm, lo, hi);
            return false;
        }
        ckspec_setResultWidth(spec, static_cast<uint32_t>(magnitude));
        ckspec_setBigEndianResult(spec, w > 0);
    } else {
        ckspec_setRange(spec, start, end);
    }
    if (!seen(o, '@')) {
        argError(arg, "no destination address specified");
        return false;
    }
    ckspec_setResultDest(spec, o.dest);
    // The result size is asked for after the width has been set. An overlap is only a warning
    // here, and parsing goes on.
    if (overlaps(start, end, o.dest, ckspec_getResultSize(spec)))
        argWarning(arg, "checksum result destination (0x%llX) overlaps with checksum range",
                   static_cast<unsigned long long>(o.dest));
    if (seen(o, 'p'))
        ckspec_setPoly(spec, o.poly);
    if (seen(o, 'o')) {
        // The value is stored for whichever algorithm was chosen; the warning tells the user that
        // it has no effect with any but 5 and -5.
        ckspec_setXor(spec, o.xorValue);
        if (algorithm != 5 && algorithm != -5)
            argWarning(arg, "selected algorithm does not use XOR value");
    }
    if (seen(o, '+'))
        ckspec_setOffset(spec, o.offset);
    if (seen(o, 'r')) {
        if (static_cast<int64_t>(o.revWidth) < 0) {
            argError(arg, "reverse-word width must be a positive decimal or zero (disabled)");
            return false;
        }
        ckspec_setRevWordWidth(spec, static_cast<uint32_t>(o.revWidth));
    }
    if (seen(o, 's')) {
        auto width = static_cast<int64_t>(o.skipWidth);
        // Zero switches the feature off. A width of 1 is refused along with negative ones, because
        // it would leave no valid number of skip bytes, which must lie between 1 and width - 1.
        if (width != 0 && width < 2) {
            argError(arg, "skip-word width must be greater than 1 or zero (disabled)");
            return false;
        }
        ckspec_setSkipWordWidth(spec, static_cast<uint32_t>(width));
        if (width != 0) {
            auto bytes = static_cast<int64_t>(o.skipBytes);
            if (bytes <= 0 || bytes >= width) {
                argError(arg, "number of bytes for byte skip with hash calculation must be non-zero and less than the "
                              "skip width");
                return false;
            }
            ckspec_setSkipBytes(spec, static_cast<uint32_t>(bytes));
        }
    }
    if (seen(o, 't')) {
        // The overlap is measured before and after the code bytes are added, so the warning
        // appears only when they are what makes the result reach into the range. An overlap that
        // existed before has already been reported above.
        bool before = overlaps(start, end, o.dest, ckspec_getResultSize(spec));
        for (uint32_t i = 0; i < bytearray_count(o.codes); i++)
            ckspec_addCodeByte(spec, bytearray_get(o.codes, i));
        if (!before && overlaps(start, end, o.dest, ckspec_getResultSize(spec)))
            argWarning(arg, "trailing code bytes cause result to overlap with checksum range");
        auto base = static_cast<int64_t>(o.codeBase);
        auto width = static_cast<int64_t>(ckspec_getResultWidth(spec));
        // Together the three checks leave a base between 1 and the width that divides it evenly.
        // With a width of 4, bases 1, 2 and 4 pass and 3 is refused. Testing for base <= 0 first
        // also keeps the remainder below from dividing by zero.
        if (base <= 0) {
            argError(arg, "the number of bytes appended with trailing code must be > 0");
            return false;
        }
        if (width < base) {
            argError(arg,
                     "the number of hash bytes to which the trailing code is appended (%u) must be no greater than the "
                     "hash width (%u)",
                     static_cast<unsigned>(base), static_cast<unsigned>(width));
            return false;
        }
        if (width % base) {
            argError(arg,
                     "the hash width (%d) must be a multiple of the number of hash bytes appended with a trailing "
                     "code (%d)",
                     static_cast<int>(width), static_cast<int>(base));
            return false;
        }
        ckspec_setCodeBase(spec, static_cast<uint32_t>(base));
    }
    // With -ck a '+' grants permission to overwrite. For input files it works the other way round:
    // there the '+' prevents the loaded data from being clobbered.
    ckspec_setCanClobber(spec, plus);
    hex_clearErrno();
    return true;
}

// An object that is cut short, or named otherwise, is still an object: its
// first record is an IDENT record, where a HEX file starts with ':'.
bool begins_as_object(const char *path)
{
    // Never a FIFO or device, which could block the probe or never end.
    FILE *f = osd_fopen_input(path, "rb");
    if (!f)
        return false;
    uint8_t header[OBJ_REC_HEADER_SIZE];
    // A file shorter than the record header fails here, so the header bytes are looked at only
    // when all of them were read.
    const bool read = fread(header, 1, sizeof header, f) == sizeof header;
    fclose(f);
    // The record length is stored low byte first: 34 12 means 0x1234. Requiring a plausible length
    // as well as the IDENT type makes it less likely that some other file is taken for an object.
    return read && header[2] == OBJ_REC_IDENT && (header[0] | header[1] << 8) <= OBJ_REC_MAX_DATA;
}

} // namespace

// Accepts any text that does not begin with '-' after an optional '+', so a file name needs no
// option word. Text that does begin with '-' is left to the other parsers with the argument
// unchanged.
int parseINFILE(romforge_arg_t *arg)
{
    bool plus = arg->str[0] == '+';
    const char *text = arg->str + plus;
    if (*text == '-')
        return MATCH_NONE;
    arg->id = ARGT_INFILE;
    arg->exec = doINFILE;
    ihex_readspec_t *spec = ihex_readspec_new();
    arg->infile.spec = spec;
    ihex_readspec_setCanBeClobbered(spec, !plus);
    // The first comma separates the specifiers from the path. A path that itself contains a comma
    // needs one in front: ",a,b.hex" has no specifiers and names "a,b.hex", while "a,b.hex" would
    // have its 'a' read as a specifier.
    const char *comma = strchr(text, ',');
    char type = 0;
    if (comma) {
        if (!read_infile_specs(arg, text, comma, spec, type))
            return MATCH_ERROR;
        arg->infile.path = strcache_dup(comma + 1);
    } else {
        arg->infile.path = strcache_dup(text);
    }
    // Any one of the three signs is enough. The file is opened for the probe only when neither the
    // type letter nor fileid_is_obj has settled it.
    if (type == 'O' || fileid_is_obj(arg->infile.path) || begins_as_object(arg->infile.path))
        ihex_readspec_setFileType(spec, 2);
    return MATCH_OK;
}

namespace {

// Shared by --sla and --ssa, which differ only in their word, kind, executor and target field. The
// number is hexadecimal even without "0x", so "=100" means 0x100. The target is written only on
// success.
int parse_start_address(romforge_arg_t *arg, const char *word, uint32_t kind, romforge_do_fn exec,
                        const char *what, uint32_t &value)
{
    const char *p = claim(arg, word, kind, exec, false);
    if (!p)
        return MATCH_NONE;
    uint64_t v;
    if (!expect_equals(arg, p) || !read_value(arg, p, what, 4, RADIX_16, v))
        return MATCH_ERROR;
    value = static_cast<uint32_t>(v);
    return MATCH_OK;
}

} // namespace

int parseSLA(romforge_arg_t *arg)
{
    return parse_start_address(arg, "--sla", ARGT_SLA, doSLA, "\"start linear address\"", arg->sla);
}

int parseSSA(romforge_arg_t *arg)
{
    return parse_start_address(arg, "--ssa", ARGT_SSA, doSSA, "\"start segment address\"", arg->ssa);
}

int parseADDRESSING(romforge_arg_t *arg)
{
    const char *p = claim(arg, "-addressing", ARGT_ADDRESSING, doADDRESSING, false);
    if (!p)
        return MATCH_NONE;
    uint64_t v;
    if (!expect_equals(arg, p) || !read_value(arg, p, "\"addressing\"", 1, RADIX_10, v))
        return MATCH_ERROR;
    // The scan has already limited the number to one byte; this narrows it to 1 through 8.
    if (v < 1 || v > 8) {
        argError(arg, "addressing must be > 0 and <= %zd", static_cast<ssize_t>(8));
        return MATCH_ERROR;
    }
    arg->addressing = static_cast<uint32_t>(v);
    return MATCH_OK;
}

int parseBREAK(romforge_arg_t *arg)
{
    const char *p = claim(arg, "-break", ARGT_BREAK, doBREAK, false);
    if (!p)
        return MATCH_NONE;
    if (!expect_equals(arg, p))
        return MATCH_ERROR;
    arg->breaks = numset_new();
    // Each pass reads one hexadecimal address and then a comma or the end. A trailing comma is
    // accepted, since the loop then finds the end of the text. Any other character leaves the loop
    // with *p set, and the check below reports it.
    while (*p) {
        uint64_t a;
        if (!read_value(arg, p, "\"address break(s)\"", 8, RADIX_16, a))
            return MATCH_ERROR;
        if (a > ihex_getMaxBreak()) {
            argError(arg, "address breaks must be <= 0x%llX", static_cast<unsigned long long>(ihex_getMaxBreak()));
            return MATCH_ERROR;
        }
        numset_add(arg->breaks, a);
        if (*p == ',')
            p++;
        else if (*p)
            break;
    }
    // An empty list, as in "-break=", never enters the loop and is caught by the second half of
    // this test.
    if (*p || numset_isEmpty(arg->breaks)) {
        argError(arg, "break must have a comma-separated list of hexadecimal addresses");
        return MATCH_ERROR;
    }
    return MATCH_OK;
}

int parseCHECKSUM(romforge_arg_t *arg)
{
    bool plus;
    const char *p = claim(arg, "-ck", ARGT_CHECKSUM, doCHECKSUM, true, &plus);
    if (!p)
        return MATCH_NONE;
    uint64_t start, end;
    if (!expect_equals(arg, p) || !read_range(arg, p, RADIX_16, start, end) || !ordered(arg, start, end))
        return MATCH_ERROR;
    // The braces zero all members without a default, among them the has flags that read_ck_options
    // relies on.
    ck_options_t o{};
    bool ok = read_ck_options(arg, p, o) && build_ckspec(arg, start, end, o, plus);
    // The code bytes were copied one at a time into the spec, so the array is freed whether or not
    // the option was valid.
    if (o.codes)
        bytearray_free(o.codes);
    return ok ? MATCH_OK : MATCH_ERROR;
}

// Reads an optional "w<n>:", one or more constants or a single constant with an increment, then
// '@', the start, an optional ":end" and an optional ",data". Constants default to hexadecimal,
// but the increment and both addresses default to decimal.
int parseFILL(romforge_arg_t *arg)
{
    const char *p = claim(arg, "-fill", ARGT_FILL, doFILL, false);
    if (!p)
        return MATCH_NONE;
    if (!expect_equals(arg, p))
        return MATCH_ERROR;
    fillspec_t *spec = fillspec_new();
    arg->fill = spec;
    fillspec_setNote(spec, true, arg);
    uint64_t width = 2;
    if (lower(*p) == 'w') {
        p++;
        if (!read_value(arg, p, "word-width", 4, RADIX_10, width))
            return MATCH_ERROR;
        if (width < 1 || width > 8) {
            argError(arg, "word-width must be a decimal <= %u and >= %u", 8u, 1u);
            return MATCH_ERROR;
        }
        if (*p != ':') {
            argError(arg, "cannot find the start of the fill expressions");
            return MATCH_ERROR;
        }
        p++;
    }
    fillspec_setWidth(spec, static_cast<uint32_t>(width));
    // One fill word with all bits set: a width of 2 gives 0xFFFF. Width 8 is handled apart because
    // shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
    for (;;) {
        // The start of the constant is kept so that it can be scanned a second time below, as
        // read_value does not report how many bytes the number takes.
        const char *at = p;
        uint64_t value;
        if (!read_value(arg, p, "fill-constant", 8, RADIX_DEFAULT_16, value))
            return MATCH_ERROR;
        uint32_t bytes;
        scanNumber(at, RADIX_DEFAULT_16, &value, &bytes);
        if (bytes > width) {
            argError(arg, "fill-constant (0x%llX) is larger than specified width (%u bytes)",
                     static_cast<unsigned long long>(value), static_cast<unsigned>(width));
            return MATCH_ERROR;
        }
        fillspec_addValue(spec, value & mask);
        if (*p == ',') {
            p++;
            continue;
        }
        if (*p == '+' || *p == '-') {
            bool down = *p == '-';
            if (p[1] != '=') {
                argError(arg, "an increment is specified with += or -=");
                return MATCH_ERROR;
            }
            // An increment needs a single starting value, so "1,2+=1" is refused. The constant
            // just read has already been added, which is why the test is for more than one.
            if (fillspec_countValues(spec) > 1) {
                argError(arg, "and inc/decrement cannot be applied to series of fill-constants");
                return MATCH_ERROR;
            }
            p += 2;
            uint64_t inc;
            // The number is read as decimal unless written otherwise: "+=10" steps by ten,
            // although a constant of 10 before it means 0x10.
            if (!read_value(arg, p, "inc/decrement", 4, RADIX_DEFAULT_10, inc))
                return MATCH_ERROR;
            auto step = static_cast<int32_t>(inc);
            fillspec_setIncrement(spec, down ? -step : step);
            // After an increment only the address may follow; a comma with further constants is an
            // error.
            if (*p != '@') {
                argError(arg, "cannot determine start address");
                return MATCH_ERROR;
            }
        }
        if (*p == '@')
            break;
        if (!*p)
            argError(arg, "cannot determine start address");
        else
            argError(arg, "unexpected character ('%c') in option", *p);
        return MATCH_ERROR;
    }
    p++;
    uint64_t start;
    // A plain number is decimal here: "@100" is address 100, and 0x100 has to be written with its
    // prefix.
    if (!read_value(arg, p, "start address", 8, RADIX_DEFAULT_10, start))
        return MATCH_ERROR;
    fillspec_setStart(spec, start);
    if (*p == ':') {
        p++;
        uint64_t end;
        if (!read_value(arg, p, "end address", 8, RADIX_DEFAULT_10, end))
            return MATCH_ERROR;
        if (end < start) {
            argError(arg, "and address must be >= start address");
            return MATCH_ERROR;
        }
        fillspec_setEnd(spec, end);
    }
    // The whole remainder must be ",data", in any case, so nothing can follow it. Otherwise the
    // mode becomes FILL_UNDEFINED and any leftover text is an error.
    if (strcasecmp(p, ",data") == 0) {
        fillspec_setMode(spec, FILL_BLOCKS);
        return MATCH_OK;
    }
    fillspec_setMode(spec, FILL_UNDEFINED);
    return garbage_at_end(arg, p);
}

// Handles a -find whose text contains ",delete". Like parseREPLACE it must be tried before
// parseFIND, which claims every option beginning with "-find".
int parseDELETE(romforge_arg_t *arg)
{
    if (!find_with(arg, ",delete"))
        return MATCH_NONE;
    if (find_with(arg, ",replace")) {
        argError(arg, "cannot mix \"replace\" with \"delete\"");
        return MATCH_ERROR;
    }
    bool plus;
    const char *p = claim(arg, "-find", ARGT_DELETE, doDELETE, true, &plus);
    // p cannot be null here, because find_with has already matched the same word.
    if (!initFindArg(arg, p, plus) || !expect_tail(arg, p, ",delete"))
        return MATCH_ERROR;
    return garbage_at_end(arg, p);
}

int parseREPLACE(romforge_arg_t *arg)
{
    if (!find_with(arg, ",replace"))
        return MATCH_NONE;
    bool plus;
    const char *p = claim(arg, "-find", ARGT_REPLACE, doREPLACE, true, &plus);
    if (!initFindArg(arg, p, plus))
        return MATCH_ERROR;
    // Turned off for replacement alone; delete and plain find leave the spec's setting as it is.
    // It comes after initFindArg because that is where the spec is created.
    findspec_setOverlapping(arg->find.spec, false);
    if (!expect_tail(arg, p, ",replace") || !expect_equals(arg, p))
        return MATCH_ERROR;
    arg->find.replaceCode = read_replacement(arg, p, "replacement code",
                                             "the replacement code must have the same length as the serach-code");
    if (!arg->find.replaceCode)
        return MATCH_ERROR;
    if (lower(*p) == 'm') {
        p++;
        arg->find.replaceMask = read_replacement(arg, p, "replacement mask",
                                                 "the replacement mask must have the same length as the replacement "
                                                 "code");
        if (!arg->find.replaceMask)
            return MATCH_ERROR;
    } else {
        // Without a mask one is made with 0xFF for each code byte, so after a successful parse
        // replaceMask is never null and matches replaceCode in length.
        arg->find.replaceMask = bytearray_new();
        for (uint32_t i = 0; i < bytearray_count(arg->find.replaceCode); i++)
            bytearray_add(arg->find.replaceMask, 0xFF);
    }
    return garbage_at_end(arg, p);
}

int parseFIND(romforge_arg_t *arg)
{
    bool plus;
    const char *p = claim(arg, "-find", ARGT_FIND, doFIND, true, &plus);
    if (!p)
        return MATCH_NONE;
    if (!initFindArg(arg, p, plus))
        return MATCH_ERROR;
    return garbage_at_end(arg, p);
}

int parseFORMAT(romforge_arg_t *arg)
{
    const char *p = claim(arg, "-format", ARGT_FORMAT, doFORMAT, false);
    if (!p)
        return MATCH_NONE;
    if (!expect_equals(arg, p))
        return MATCH_ERROR;
    // Tries rows 1 to 4 of the format table and takes the first whose name begins the text. If one
    // name is the start of another, the longer one must have the earlier row. The loop relies on
    // arg->format being null on entry.
    for (uint32_t row = 1; row <= 4 && !arg->format; row++) {
        const char *name = ihex_outputFormats[row].fmt_name;
        if (strncasecmp(p, name, strlen(name)) == 0) {
            arg->format = &ihex_outputFormats[row];
            p += strlen(name);
        }
    }
    if (!arg->format) {
        argError(arg, "unknown/unsupported output format specified");
        return MATCH_ERROR;
    }
    if (*p == ',') {
        p++;
        uint64_t length;
        if (!read_value(arg, p, "maximum data record length", 4, RADIX_DEFAULT_10, length))
            return MATCH_ERROR;
        // A length outside 1..255 does not fail the option: 300, for instance, draws a warning and
        // becomes 16. Without a comma maxLength is left as it was.
        if (length == 0 || length > 255) {
            argWarning(arg, "invalid maximum data record length; changing to %u bytes", 16u);
            length = 16;
        }
        arg->maxLength = static_cast<uint32_t>(length);
    }
    return garbage_at_end(arg, p);
}

int parseMASK(romforge_arg_t *arg)
{
    const char *p = claim(arg, "-mask", ARGT_MASK, doMASK, false);
    if (!p)
        return MATCH_NONE;
    if (!expect_equals(arg, p))
        return MATCH_ERROR;
    // Mask bytes stay in the order written, unlike the codes of -find, which are reversed.
    bytearray_t *bytes = read_hex(arg, p, "mask bytes", NIBBLE_LAST_TRUNCATE);
    if (!bytes)
        return MATCH_ERROR;
    maskspec_t *spec = maskspec_new();
    arg->mask = spec;
    for (uint32_t i = 0; i < bytearray_count(bytes); i++)
        maskspec_addMask(spec, bytearray_get(bytes, i));
    bytearray_free(bytes);
    if (*p != '@') {
        argError(arg, "cannot determine address range to apply mask");
        return MATCH_ERROR;
    }
    p++;
    uint64_t start, end;
    if (!read_range(arg, p, RADIX_16, start, end) || !ordered(arg, start, end))
        return MATCH_ERROR;
    maskspec_setEnd(spec, end);
    maskspec_setStart(spec, start);
    return garbage_at_end(arg, p);
}

// Takes everything after "-o" as the path, with no '=' in between; an '=' there would become part
// of the name. A bare "-o" leaves the path null.
int parseOUTFILE(romforge_arg_t *arg)
{
    const char *p = claim(arg, "-o", ARGT_OUTFILE, doOUTFILE, false);
    if (!p)
        return MATCH_NONE;
    arg->outfile.path = *p ? strcache_dup(p) : nullptr;
    return MATCH_OK;
}

int parseSERIAL(romforge_arg_t *arg)
{
    bool plus;
    const char *p = claim(arg, "-serial", ARGT_SERIAL, doSERIAL, true, &plus);
    if (!p)
        return MATCH_NONE;
    if (!expect_equals(arg, p))
        return MATCH_ERROR;
    serialspec_t *spec = serialspec_new();
    arg->serial = spec;
    serialspec_setCanClobber(spec, plus);
    serialspec_setNote(spec, true, arg);
    bytearray_t *codes = read_hex(arg, p, "code-sequence", NIBBLE_FIRST_PAD_ZERO);
    if (!codes)
        return MATCH_ERROR;
    for (uint32_t i = 0; i < bytearray_count(codes); i++)
        serialspec_addCode(spec, bytearray_get(codes, i));
    bytearray_free(codes);
    uint64_t v;
    // The sign is not skipped, because it belongs to the number: "-1" has to reach read_value
    // whole to come out as a decrement. The address interval below works the same way.
    if (*p == '+' || *p == '-') {
        if (!read_value(arg, p, "code-sequence inc/decrement", 4, RADIX_DEFAULT_16, v))
            return MATCH_ERROR;
        serialspec_setCodeInc(spec, static_cast<int32_t>(v));
    }
    if (*p != '@') {
        argError(arg, "no storage address has been specified");
        return MATCH_ERROR;
    }
    p++;
    if (!read_value(arg, p, "storage address", 8, RADIX_DEFAULT_16, v))
        return MATCH_ERROR;
    serialspec_setStart(spec, v);
    if (*p == '+' || *p == '-') {
        if (!read_value(arg, p, "address-interval", 4, RADIX_DEFAULT_16, v))
            return MATCH_ERROR;
        serialspec_setAddrInc(spec, static_cast<int32_t>(v));
    }
    if (lower(*p) == 'r') {
        p++;
        // A signed count would wrap to some four thousand million stores.
        if (*p == '-' || *p == '+') {
            argError(arg, "repititions must be > 0");
            return MATCH_ERROR;
        }
        if (!read_value(arg, p, "repetitions", 4, RADIX_DEFAULT_10, v))
            return MATCH_ERROR;
        if (v == 0) {
            argError(arg, "repititions must be > 0");
            return MATCH_ERROR;
        }
        serialspec_setRepts(spec, static_cast<uint32_t>(v));
        // The last store must lie inside the 32-bit address space.
        __int128 bytes = serialspec_countCodeBytes(spec);
        // Without an interval the copies lie back to back, so the stride is the length of the code
        // sequence. An interval counts from the start of one copy to the start of the next and may
        // be negative.
        __int128 stride = serialspec_getAddrInc(spec) ? serialspec_getAddrInc(spec) : bytes;
        __int128 first = static_cast<__int128>(serialspec_getStart(spec));
        // With 4 code bytes at 0xFFFFFFF0 and no interval, 4 repetitions put the last copy at
        // 0xFFFFFFFC, ending exactly at 0xFFFFFFFF. A fifth would start at 0x100000000 and is
        // refused. The 128-bit arithmetic keeps the product and the sum from overflowing.
        __int128 last = first + (static_cast<__int128>(v) - 1) * stride;
        if (last < 0 || last + bytes - 1 > 0xFFFFFFFF) {
            argError(arg, "the repetitions store beyond the address space");
            return MATCH_ERROR;
        }
    }
    return garbage_at_end(arg, p);
}

int parseSIZE(romforge_arg_t *arg)
{
    const char *p = claim(arg, "-size", ARGT_SIZE, doSIZE, false);
    if (!p)
        return MATCH_NONE;
    if (*p) {
        argError(arg, "malformed option");
        return MATCH_ERROR;
    }
    // The request takes effect while parsing: the flag is set in the shared romforge state before
    // any executor runs for this argument.
    romforge.log.sizeReport = true;
    return MATCH_OK;
}

int parseSTRING(romforge_arg_t *arg)
{
    bool plus;
    bool packed = true;
    const char *p = claim(arg, "-strpack", ARGT_STRPACK, doSTRING, true, &plus);
    // A failed claim changes nothing, so the second word can be tried on the same argument. Both
    // kinds share one executor and differ in the packed flag of the spec.
    if (!p) {
        packed = false;
        p = claim(arg, "-string", ARGT_STRING, doSTRING, true, &plus);
    }
    if (!p)
        return MATCH_NONE;
    stringspec_t *spec = stringspec_new();
    arg->string = spec;
    stringspec_setPacked(spec, packed);
    stringspec_setCanClobber(spec, plus);
    stringspec_setNote(spec, true, arg);
    if (*p != '@') {
        argError(arg, "unable to determine the address to store the string");
        return MATCH_ERROR;
    }
    p++;
    uint64_t address;
    if (!read_value(arg, p, "string address", 8, RADIX_DEFAULT_16, address))
        return MATCH_ERROR;
    stringspec_setStart(spec, address);
    if (lower(*p) == 't') {
        if (packed) {
            argError(arg, "packed strings cannot have trailing code-bytes");
            return MATCH_ERROR;
        }
        p++;
        bytearray_t *codes = read_hex(arg, p, "trailing code bytes", NIBBLE_FIRST_PAD_ZERO);
        if (!codes)
            return MATCH_ERROR;
        for (uint32_t i = 0; i < bytearray_count(codes); i++)
            stringspec_addCode(spec, bytearray_get(codes, i));
        bytearray_free(codes);
    }
    if (*p != '=') {
        argError(arg, "unable to determine the string");
        return MATCH_ERROR;
    }
    // Everything after the '=' is the string, commas and further '=' signs included, so no check
    // for leftover text follows. It may be empty.
    stringspec_setString(spec, strcache_dup(p + 1));
    return MATCH_OK;
}

int parseLOGFILE(romforge_arg_t *arg)
{
    // No executor is given, since the option does all its work here by storing the path in the
    // shared log state.
    const char *p = claim(arg, "-logfile", ARGT_LOGFILE, nullptr, false);
    if (!p)
        return MATCH_NONE;
    if (!*p || (*p == '=' && !p[1])) {
        argError(arg, "no log-file specified");
        return MATCH_ERROR;
    }
    if (*p != '=') {
        argError(arg, "malformed option");
        return MATCH_ERROR;
    }
    // A repeated option is allowed; the last path wins, and the warning names the one it replaces.
    if (romforge.log.path)
        argWarning(arg, "respecified log-file; was \"%s\"", romforge.log.path);
    romforge.log.path = strcache_dup(p + 1);
    return MATCH_OK;
}

int parseHELP(romforge_arg_t *arg)
{
    const char *p = claim(arg, "-help", ARGT_HELP, doHELP, false);
    if (!p)
        return MATCH_NONE;
    // Both "-help" and "-help=" store 0, which stands for no particular option.
    if (!*p || (*p == '=' && !p[1])) {
        arg->help = 0;
        return MATCH_OK;
    }
    if (*p != '=') {
        argError(arg, "malformed option");
        return MATCH_ERROR;
    }
    const char *name = p + 1;
    // Leading punctuation is dropped because romforge_helpKind expects names without it, so
    // "-help=--sla" and "-help=sla" look up the same name. "file" is mapped by hand, as input
    // files have no option word.
    while (*name == ',' || *name == '-')
        name++;
    uint32_t kind = strcasecmp(name, "file") == 0 ? ARGT_INFILE : romforge_helpKind(name);
    if (!kind)
        alert(953, name);
    arg->help = kind;
    return MATCH_OK;
}
