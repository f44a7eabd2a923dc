// Absolute object files as input: the text of every psect lands in the
// image at its own addresses.
#include "ihex.h"
#include "objcode.h"
#include "objformat.h"
#include "objpsect.h"
#include "objrec.h"
#include "objreloc.h"

namespace {

// The text of the object collected into T, each byte noted with its psect.
bool collect_text(objcode_t *obj, hexdata_t *t)
{
    uint32_t records = objcode_countRecords(obj);
    for (uint32_t r = 0; r < records; r++) {
        objrec_t *rec = objcode_getRecord(obj, r);
        if (objrec_getType(rec) != OBJ_REC_TEXT)
            continue;
        uint32_t length = objrec_getTextLength(rec);
        if (!length)
            continue;
        objpsect_t *psect = objcode_findPsect(obj, objrec_getTextPsect(rec));
        // Text without a known psect, or of one flagged OBJ_PSECT_NOTE, takes no place in the
        // image.
        if (!psect || (objpsect_getFlags(psect) & OBJ_PSECT_NOTE))
            continue;
        objtext_t *text = objpsect_getText(psect);
        uint32_t offset = objrec_getTextOffset(rec);
        for (uint32_t i = 0; i < length; i++) {
            uint64_t a = uint64_t(offset) + i;
            // Relocations are looked up by address in the psect's text, not in the record. A psect
            // without text counts as unrelocated, and an OBJ_RELOC_ABS entry does no harm.
            const objtext_reloc_t *placed = text ? objtext_getReloc(text, static_cast<uint32_t>(a)) : nullptr;
            if (placed && placed->reloc && placed->reloc->kind != OBJ_RELOC_ABS) {
                hex_pushErrno(HEX_EOCODE_RELOC);
                return false;
            }
            uint8_t b = objrec_getTextByte(rec, i);
            // Any second byte at an address counts as a clash, even one of equal value. The note
            // left by the first byte supplies the name of its psect.
            if (hex_hasByte(t, a)) {
                auto *earlier = static_cast<objpsect_t *>(hex_getNote(t, a));
                hex_pushErrno(HEX_EOCODE_TEXT_CLASH, a, earlier ? objpsect_getName(earlier) : "",
                              objpsect_getName(psect), int(hex_getByte(t, a)), int(b));
                // The earlier byte is removed so that the plain, unforced store below finds the
                // address free.
                hex_delete(t, a, 1);
            }
            hex_putByte(t, a, b);
            hex_setNoteRange(t, a, a, psect);
        }
    }
    return true;
}

// Copies the collected bytes into the object's image in runs of up to 256. The window is held
// against the addresses in the object file, before the offset moves them; an empty window or no
// text at all is still a success.
bool transfer(ihex_t *ih, const hexdata_t *t, const ihex_readspec_t *spec)
{
    if (!hex_getByteCount(t))
        return true;
    uint64_t first = hex_getLoAddr(t), last = hex_getHiAddr(t);
    if (spec && spec->rs_hasStart && spec->rs_start > first)
        first = spec->rs_start;
    if (spec && spec->rs_hasEnd && spec->rs_end < last)
        last = spec->rs_end;
    if (first > last)
        return true;
    bool force = spec && !spec->rs_canBeClobbered;
    int64_t offset = spec ? spec->rs_offset : 0;
    hexdata_t *img = ihex_getHexData(ih);
    bool checked = false;
    uint8_t run[256];
    for (uint64_t a = first; a <= last;) {
        a = hex_findByte(t, a, last);
        if (a == 0 && !hex_hasByte(t, 0))
            break;
        uint64_t room = last - a + 1;
        uint32_t n = hex_getRun(t, a, room < sizeof run ? static_cast<uint32_t>(room) : sizeof run, run);
        // Addresses only rise, so testing the first run is enough, and a failure comes before
        // anything is stored. With offset -0x100 a first byte at 0x80 fails.
        if (!checked && offset < 0 && a < static_cast<uint64_t>(-offset)) {
            hex_pushErrno(HEX_EBELOWZERO);
            return false;
        }
        checked = true;
        uint64_t to = a + offset;
        hex_putBytesEx(img, to, run, n, force);
        if (spec && spec->rs_willPreserveData)
            hex_setPreservedDefined(img, to, to + n - 1, true);
        if (spec && spec->rs_hasNote)
            hex_setNoteRange(img, to, to + n - 1, spec->rs_note);
        a += n;
        if (a == 0)
            break;
    }
    return true;
}

} // namespace

bool read_OCODE(ihex_t *ih, FILE *in, const ihex_readspec_t *spec)
{
    if (hex_isNull(ih) || hex_isNull(in))
        return false;
    objcode_t *obj = objcode_new();
    if (!objcode_read(obj, in)) {
        const objerr_t *errors = objcode_getErrors(obj);
        // The parser's own errors are passed on to the error stack one by one, before the object
        // that holds them is freed.
        for (uint32_t i = 0; i < objerr_count(errors); i++) {
            objerr_entry_t e = objerr_get(errors, i);
            hex_pushErrno(HEX_EOCODE_READ, objerr_toString(&e));
        }
        // A failure always leaves a record for the caller to report.
        if (!objerr_count(errors))
            hex_pushErrno(HEX_EOCODE_READ, "the object file cannot be read");
        objcode_free(obj);
        return false;
    }
    // The scratch image carries psect pointers as notes, so it is of use only while obj lives.
    // They stay behind: transfer copies bytes and sets just the note of the spec.
    hexdata_t *t = hex_new();
    // A relocated byte anywhere stops before transfer, so the caller's image receives nothing from
    // that file.
    bool ok = collect_text(obj, t) && transfer(ih, t, spec);
    hex_free(t);
    objcode_free(obj);
    return ok;
}
