/*
 * Holds the attributes of one psect and gives access to its contents. Attributes live in the
 * struct itself, many with a has-flag that separates a value that was set from a default. Setters
 * check their value first, so a refused one records an error in the owner's list and leaves the
 * old state untouched. Bytes, relocations and range checks belong to a text object that is created
 * and freed with the psect, and the text methods only forward to it.
 */
#include "objpsect.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc.h"
#include "objcode.h"
#include "objerr.h"
#include "objformat.h"
#include "stringcache.h"

namespace {

objerr_t *errors_of(const objpsect_t *psect)
{
    return objcode_getErrors(psect->owner);
}

// Class and with name other psects: never empty, never the absolute psect.
bool set_psect_name(objpsect_t *psect, const char **field, const char *name, uint32_t code)
{
    // Null is a valid value that clears the name, and it succeeds.
    if (!name) {
        *field = nullptr;
        return true;
    }
    // Both the empty string and the readable name denote the absolute psect, so both forms must be
    // refused. The caller supplies the error code, which differs between class and with.
    if (!*name || strcmp(name, OBJ_ABS_PSECT) == 0) {
        objerr_add(errors_of(psect), code);
        return false;
    }
    *field = strcache_dup(name);
    return true;
}

} // namespace

objpsect_t *objpsect_new(const char *name, objcode_t *model)
{
    // Only a null name is refused. An empty one is accepted, unlike in a function's name, since it
    // is how the absolute psect is stored.
    if (!name) {
        objerr_add(objcode_getErrors(model), OBJERR_NULL);
        return nullptr;
    }
    // The text comes before the struct, so a failure here leaves nothing to release.
    objtext_t *text = objtext_new(model);
    if (!text)
        return nullptr;
    objpsect_t *p = static_cast<objpsect_t *>(alloc_zeroed(sizeof *p));
    p->name = strcache_dup(name);
    // Built once and handed to the text object with each put or append as the label of this psect.
    p->description = strcache_printf("psect \"%s\"", name);
    // Relocatability and delta start at 1, the lowest value their setters accept, while their
    // has-flags stay 0. A reader thus gets a usable number and can still tell that nobody set it.
    p->reloc = 1;
    p->delta = 1;
    p->text = text;
    p->owner = model;
    return p;
}

int objpsect_free(objpsect_t *psect)
{
    if (psect) {
        // The psect owns its text, which must go while the pointer to it can still be read. Name,
        // class and space are not released here.
        objtext_free(psect->text);
        free(psect);
    }
    return 0;
}

const char *objpsect_getName(const objpsect_t *psect)
{
    return psect ? psect->name : nullptr;
}

uint32_t objpsect_getFlags(const objpsect_t *psect)
{
    return psect ? psect->flags : 0;
}

bool objpsect_setFlags(objpsect_t *psect, uint32_t flags)
{
    if (!psect)
        return false;
    psect->flags = flags;
    // Set even for flags of 0, so a psect with explicitly empty flags differs from one whose flags
    // were never given.
    psect->hasFlags = 1;
    return true;
}

bool objpsect_hasFlags(const objpsect_t *psect)
{
    return psect && psect->hasFlags;
}

uint32_t objpsect_getMaxSize(const objpsect_t *psect)
{
    return psect ? psect->maxSize : 0;
}

bool objpsect_setMaxSize(objpsect_t *psect, uint32_t size)
{
    if (!psect)
        return false;
    // There is no has-flag for the maximum size, so 0 reads the same whether stored or never set.
    psect->maxSize = size;
    return true;
}

uint16_t objpsect_getReloc(const objpsect_t *psect)
{
    return psect ? psect->reloc : 0;
}

bool objpsect_setReloc(objpsect_t *psect, uint16_t reloc)
{
    if (!psect)
        return false;
    // Keeps the stored value nonzero for every psect; the getter returns 0 only for a null psect.
    if (reloc == 0) {
        objerr_add(errors_of(psect), OBJERR_PSECT_RELOC);
        return false;
    }
    psect->reloc = reloc;
    psect->hasReloc = 1;
    return true;
}

bool objpsect_hasReloc(const objpsect_t *psect)
{
    return psect && psect->hasReloc;
}

uint16_t objpsect_getSelector(const objpsect_t *psect)
{
    return psect ? psect->selector : 0;
}

bool objpsect_setSelector(objpsect_t *psect, uint16_t selector)
{
    if (!psect)
        return false;
    psect->selector = selector;
    return true;
}

objspace_t *objpsect_getSpace(const objpsect_t *psect)
{
    return psect ? psect->space : nullptr;
}

bool objpsect_setSpace(objpsect_t *psect, objspace_t *space)
{
    if (!psect)
        return false;
    // A space can be replaced but not removed through this setter, so once present it stays, and
    // its pointer doubles as the has-flag.
    if (!space) {
        objerr_add(errors_of(psect), OBJERR_NULL);
        return false;
    }
    psect->space = space;
    return true;
}

bool objpsect_hasSpace(const objpsect_t *psect)
{
    return psect && psect->space;
}

uint8_t objpsect_getDelta(const objpsect_t *psect)
{
    return psect ? psect->delta : 0;
}

bool objpsect_setDelta(objpsect_t *psect, uint8_t delta)
{
    if (!psect)
        return false;
    // As with relocatability, zero is refused, so the delta of an existing psect is at least 1.
    if (delta == 0) {
        objerr_add(errors_of(psect), OBJERR_PSECT_DELTA);
        return false;
    }
    psect->delta = delta;
    psect->hasDelta = 1;
    return true;
}

bool objpsect_hasDelta(const objpsect_t *psect)
{
    return psect && psect->hasDelta;
}

uint8_t objpsect_getType(const objpsect_t *psect)
{
    return psect ? psect->type : 0;
}

bool objpsect_setType(objpsect_t *psect, uint8_t type)
{
    if (!psect)
        return false;
    psect->type = type;
    psect->hasType = 1;
    return true;
}

bool objpsect_hasType(const objpsect_t *psect)
{
    return psect && psect->hasType;
}

bool objpsect_setBounds(objpsect_t *psect, uint32_t low, uint32_t high)
{
    if (!psect)
        return false;
    // The low bound must lie strictly below the high one: 5 and 6 pass, 5 and 5 do not. On refusal
    // the earlier bounds remain in force.
    if (low >= high) {
        objerr_add(errors_of(psect), OBJERR_PSECT_BOUNDS);
        return false;
    }
    psect->boundsLow = low;
    psect->boundsHigh = high;
    psect->hasBounds = 1;
    return true;
}

bool objpsect_clearBounds(objpsect_t *psect)
{
    if (!psect)
        return false;
    // Zeroing the values as well makes a cleared psect read like one that never had bounds. The
    // pair 0 and 0 could not be stored through the setter.
    psect->boundsLow = psect->boundsHigh = 0;
    psect->hasBounds = 0;
    return true;
}

bool objpsect_hasBounds(const objpsect_t *psect)
{
    return psect && psect->hasBounds;
}

uint32_t objpsect_getBoundsLow(const objpsect_t *psect)
{
    return psect ? psect->boundsLow : 0;
}

uint32_t objpsect_getBoundsHigh(const objpsect_t *psect)
{
    return psect ? psect->boundsHigh : 0;
}

uint32_t objpsect_getLimit(const objpsect_t *psect)
{
    return psect ? psect->limit : 0;
}

bool objpsect_setLimit(objpsect_t *psect, uint32_t limit)
{
    if (!psect)
        return false;
    psect->limit = limit;
    // A limit of 0 is accepted, so callers need this flag to tell it from no limit.
    psect->hasLimit = 1;
    return true;
}

bool objpsect_hasLimit(const objpsect_t *psect)
{
    return psect && psect->hasLimit;
}

uint32_t objpsect_getExtent(const objpsect_t *psect)
{
    return psect ? psect->extent : 0;
}

bool objpsect_setExtent(objpsect_t *psect, uint32_t size)
{
    if (!psect)
        return false;
    psect->extent = size;
    // The extent is stored as given and is not compared with the text, the limit or the maximum
    // size.
    psect->hasExtent = 1;
    return true;
}

bool objpsect_hasExtent(const objpsect_t *psect)
{
    return psect && psect->hasExtent;
}

const char *objpsect_getClass(const objpsect_t *psect)
{
    return psect ? psect->cls : nullptr;
}

bool objpsect_setClass(objpsect_t *psect, const char *cls)
{
    // The psect is tested first because the address of its field is taken in the call. Null as the
    // class removes it.
    return psect && set_psect_name(psect, &psect->cls, cls, OBJERR_PSECT_CLASS);
}

const char *objpsect_getWith(const objpsect_t *psect)
{
    return psect ? psect->with : nullptr;
}

bool objpsect_setWith(objpsect_t *psect, const char *with)
{
    return psect && set_psect_name(psect, &psect->with, with, OBJERR_PSECT);
}

const char *objpsect_flagsToString(uint32_t flags)
{
    std::string out;
    // Walks the 32 bits from the lowest up; shifting the top bit out makes the variable 0, which
    // ends the loop.
    for (uint32_t bit = 1; bit; bit <<= 1) {
        if (!(flags & bit))
            continue;
        if (!out.empty())
            out += '|';
        // Bits without a name are printed as hex, so none is lost. 0x2030 becomes
        // GLOBAL|PURE|0x2000, and 0 gives an empty string.
        const char *name = objformat_psectFlagName(bit);
        out += name ? name : strcache_printf("0x%X", bit);
    }
    // The local string dies on return, so the result is handed out through the string cache.
    return strcache_dup(out.c_str());
}

objtext_t *objpsect_getText(const objpsect_t *psect)
{
    return psect ? psect->text : nullptr;
}

uint32_t objpsect_countTextBytes(const objpsect_t *psect)
{
    // A null psect is passed on as a null text, so this and the similar forwarders leave the
    // answer for it to the text object.
    return objtext_getByteCount(objpsect_getText(psect));
}

uint32_t objpsect_getTextStart(const objpsect_t *psect)
{
    return objtext_getLoAddr(objpsect_getText(psect));
}

bool objpsect_putText(objpsect_t *psect, uint32_t offset, const uint8_t *bytes, uint32_t count)
{
    // Tested here rather than left to the text object, because the description is read from the
    // psect as well.
    return psect && objtext_put(psect->text, psect->description, offset, bytes, count);
}

bool objpsect_appendText(objpsect_t *psect, const uint8_t *bytes, uint32_t count)
{
    return psect && objtext_append(psect->text, psect->description, bytes, count);
}

bool objpsect_hasTextByte(const objpsect_t *psect, uint32_t offset)
{
    return objtext_hasByte(objpsect_getText(psect), offset);
}

uint8_t objpsect_getTextByte(const objpsect_t *psect, uint32_t offset)
{
    return objtext_getByte(objpsect_getText(psect), offset);
}

bool objpsect_setTextReloc(objpsect_t *psect, uint32_t offset, objreloc_t *reloc)
{
    return objtext_setReloc(objpsect_getText(psect), offset, reloc);
}

bool objpsect_hasTextReloc(const objpsect_t *psect, uint32_t offset)
{
    return objtext_hasReloc(objpsect_getText(psect), offset);
}

const objtext_reloc_t *objpsect_getTextReloc(const objpsect_t *psect, uint32_t offset)
{
    return objtext_getReloc(objpsect_getText(psect), offset);
}

uint32_t objpsect_countRelocs(const objpsect_t *psect)
{
    return objtext_countRelocs(objpsect_getText(psect));
}

const objtext_reloc_t *objpsect_getRelocAt(const objpsect_t *psect, uint32_t index)
{
    return objtext_getRelocAt(objpsect_getText(psect), index);
}

bool objpsect_addRangeCheck(objpsect_t *psect, objreloc_t *reloc)
{
    // Range checks go to the text without an offset, unlike relocations, and are later read back
    // by index.
    return objtext_addRangeCheck(objpsect_getText(psect), reloc);
}

uint32_t objpsect_countRangeChecks(const objpsect_t *psect)
{
    return objtext_countRangeChecks(objpsect_getText(psect));
}

objreloc_t *objpsect_getRangeCheck(const objpsect_t *psect, uint32_t index)
{
    return objtext_getRangeCheck(objpsect_getText(psect), index);
}
