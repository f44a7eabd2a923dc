// The data part of the assembly output, written once after the code of
// every function: initialised, constant, absolute and cleared objects,
// string literals, floating constants, the configuration settings and the
// start-up pieces that lay out and fill the data spaces.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "cg_emit.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "k18.h"
#include "lex.h"
#include "lex_pragma.h"
#include "mach.h"
#include "sym.h"
#include "zep18_data.h"
#include "zep18_psect.h"
#include "zep18_startup.h"
#include "zep18_vectors.h"

namespace {

// Objects laid out with their space by the start-up code, in the order
// the data writer met them.
struct space_objects_t {
    // Both lists keep the order the data writer met the objects in. The image bytes, the emitted
    // initialisers and the storage laid out by emitBankData all follow it, so reordering one alone
    // would give objects each other's start values.
    std::vector<sym_symbol_t *> cleared, initialised;
    bool literal = false;       // the start-up stores the image from literals
    std::vector<uint8_t> image; // then the initial bytes, in layout order
};
// initialisedData and unclearedOrCleared fill this map; emitBankData and lexLiteralImage read it
// afterwards. It is keyed by pointer and only searched, so the address order of the keys does not
// reach the output.
std::map<sym_varspace_t *, space_objects_t> spaceObjects;

constexpr int CONST_PSECT = 0x200000;

// A null list gives an empty vector, so callers need no check of their own. The result is a
// snapshot of the list's pointers.
std::vector<sym_symbol_t *> listOf(vec_t *list)
{
    std::vector<sym_symbol_t *> out;
    for (uint32_t i = 0; list && i < vec_size(list); i++)
        out.push_back(static_cast<sym_symbol_t *>(vec_elementAt(list, i)));
    return out;
}

bool externOrStatic(const sym_symbol_t *s)
{
    return s->s_storage == GLOBVAR || s->s_storage == STOR_STATIC;
}

bool declaredOnly(const sym_symbol_t *s)
{
    return (s->s_flags & S_DECLONLY) != 0;
}

bool absolute(const sym_symbol_t *s)
{
    return (s->s_flags & ABSADDR) != 0;
}

bool inRamOrEeprom(const sym_symbol_t *s)
{
    return s->s_space && s->s_space->v_ram == 1;
}

// The psect of a constant: its space's own, the program-memory constant
// psect for the program-memory spaces.
code_psect_t *constPsect(sym_symbol_t *s)
{
    sym_varspace_t *sp = s->s_space;
    // A space outside program memory with a data psect of its own wins. An object with no space at
    // all falls through both tests to the common constant psect.
    if (sp && sp->v_data && sp->v_ram != 0)
        return sp->v_data;
    // A rom object of the older compiler's sections lies in its section.
    if (sp && sp->v_ram == 0 && sp->v_idata &&
        (sp->v_idata->kind == PSECT_K18_ROMDATA || sp->v_idata->kind == PSECT_K18_ABSROMDATA))
        return sp->v_idata;
    return psectRow(PSECT_CONST);
}

bool isBitObject(sym_symbol_t *s)
{
    return isBitType(s->s_type);
}

// Messages of the data go to the object's definition.
void atObject(sym_symbol_t *s)
{
    if (s->s_filename)
        lexSetFile(s->s_filename);
    lex_state.curline = s->s_line;
    lexTellMessagePosition();
}

// The caller must have set the psect first. The end label has to follow the bytes at once, because
// it marks the address just past the object.
void writeObject(sym_symbol_t *s)
{
    atObject(s);
    emitSymbolLabel(s);
    emitInitializer(s);
    emitEndLabel(s);
}

uint32_t byteSize(const std::vector<sym_symbol_t *> &objs);

// Code words of the start-up for a block of initial bytes: stored from
// literals (clrf and setf for 0 and 0xFF, a loop for a long run of them,
// movlw only when W changes) against the table-read copy (TBLPTR set up,
// the reads or the W-counted loop, and the image itself).
bool literalIsSmaller(const std::vector<uint8_t> &bytes)
{
    const size_t n = bytes.size();
    size_t literal = 0;
    int w = -1;
    for (size_t i = 0; i < n; i++) {
        const uint8_t b = bytes[i];
        // A run handled by the loop costs a fixed number of words whatever its length, and the
        // index skips to its last byte. W counts as 0 afterwards, so a following nonzero byte is
        // charged its movlw again.
        if (const size_t run = zep18_literalLoopRun(bytes, i)) {
            literal += zep18_literalLoopWords();
            w = 0;
            i += run - 1;
        } else if (b == 0 || b == 0xFF) {
            literal++;
        } else {
            // A byte already in W costs one word, a new one two. Bytes 5, 5, 0 outside any loop
            // run cost 2 + 1 + 1 = 4 words.
            literal += b == w ? 1 : 2;
            w = b;
        }
    }
    // The image is packed two bytes to a word, rounded up. Seven different bytes, none 0 or 0xFF,
    // cost 14 words as literals against 5 + 7 + 4 = 16, so literals win; eight cost 16 against 16,
    // and a tie keeps the copy.
    const size_t copy = 5 + (n <= 2 ? 3 * n : 7) + (n + 1) / 2;
    return literal < copy;
}

// A small access-bank space whose objects all start with plain integer
// constants is stored from literals: no image is written for it.
void chooseLiteralImages(const std::vector<sym_symbol_t *> &withImage)
{
    // The stores are start-up code, and emitBankData asks for the initialising code only under
    // this same flag. Without it the images must still be written out.
    if (!(runtimeFlags & RUNTIME_INIT))
        return;
    std::vector<sym_varspace_t *> order;
    for (sym_symbol_t *s : withImage)
        if (std::find(order.begin(), order.end(), s->s_space) == order.end())
            order.push_back(s->s_space);
    for (sym_varspace_t *sp : order) {
        space_objects_t &o = spaceObjects[sp];
        if (sp->v_bank != -1 || sp->v_ram != 1 || k18IsMappedSpace(sp->v_name))
            continue;
        std::vector<uint8_t> image, one;
        bool ok = true;
        // The choice is made for a whole space: a single bit object, absolute object or
        // initialiser that initBytes rejects leaves every object of the space with a written
        // image.
        for (sym_symbol_t *s : o.initialised) {
            if (isBitObject(s) || absolute(s) || !initBytes(s, &one)) {
                ok = false;
                break;
            }
            image.insert(image.end(), one.begin(), one.end());
        }
        // The size comparison makes sure the collected bytes cover the objects exactly, since each
        // byte's place in the image stands for its address in the space.
        if (ok && !image.empty() && image.size() == byteSize(o.initialised) && literalIsSmaller(image)) {
            o.literal = true;
            o.image = image;
        }
    }
}

void initialisedData()
{
    const std::vector<sym_symbol_t *> objs = listOf(lex_state.initlist);
    std::vector<sym_symbol_t *> withImage;
    for (sym_symbol_t *s : objs) {
        if (externOrStatic(s))
            emitSymbolDecl(s);
        sym_varspace_t *sp = s->s_space;
        // Objects with a separate psect for initial values are only collected here, because the
        // choice between literals and an image needs the complete list of their space. The others
        // are written in place, label and bytes together.
        if (sp && sp != sym_absspace && sp->v_idata) {
            spaceObjects[sp].initialised.push_back(s);
            withImage.push_back(s);
        } else if (absolute(s) && inRamOrEeprom(s)) {
            absInitError(s);
        } else {
            setPsect(s, sp ? sp->v_data : nullptr);
            writeObject(s);
        }
    }
    chooseLiteralImages(withImage);
    for (sym_symbol_t *s : withImage) {
        if (spaceObjects[s->s_space].literal) {
            // No initialiser is emitted for this object, so emitInitializer does not get to set
            // the flag; it has to be set here.
            s->s_flags |= S_DEFINED;
            continue;
        }
        // Only the initial bytes go here, without the object's label. The label and storage follow
        // in emitBankData, in the space's data psect.
        setPsect(s, s->s_space->v_idata);
        atObject(s);
        lexEmitFileLine(s->s_line, s->s_filename, false);
        emit("\n;initializer for %s\n", symName(s));
        emitInitializer(s);
    }
}

void constantData()
{
    std::vector<sym_symbol_t *> objs = listOf(lex_state.constlist);
    std::vector<sym_symbol_t *> empty;
    for (sym_symbol_t *s : objs) {
        if (externOrStatic(s))
            emitSymbolDecl(s);
        if (!declaredOnly(s) && !absolute(s) && symSize(s) == 0)
            empty.push_back(s);
    }
    std::sort(empty.begin(), empty.end(),
              [](sym_symbol_t *a, sym_symbol_t *b) { return lexGlobalOrder(&a, &b) < 0; });
    // Empty constants come before all sized ones, and so take no part in the offset count or the
    // padding below.
    for (sym_symbol_t *s : empty) {
        setPsect(s, constPsect(s), CONST_PSECT);
        lexEmitFileLine(s->s_line, s->s_filename, true);
        writeObject(s);
    }
    uint64_t offset = 0;
    for (sym_symbol_t *s : objs) {
        if (declaredOnly(s) || absolute(s) || symSize(s) == 0)
            continue;
        setPsect(s, constPsect(s), CONST_PSECT);
        const uint32_t align = typeAlign(s->s_type);
        // Zero bytes are emitted until the running offset is a multiple of the alignment. After a
        // 3-byte constant, an object aligned to 2 gets one zero byte and starts at offset 4.
        for (; align > 1 && offset % align; offset++) {
            trees_node_t *zero = nodeAlloc();
            zero->t_op = INITOP;
            zero->t_left = nodeNewTypedConst(0, type_uchar);
            zero->t_type = zero->t_left->t_type;
            genExpr(zero);
            nodeFreeTree(zero);
        }
        lexEmitFileLine(s->s_line, s->s_filename, true);
        writeObject(s);
        offset += symSize(s);
    }
    // Absolute constants come last, outside the offset count, as their addresses are fixed. One
    // with an initialiser is written with its bytes, one without is only placed.
    for (sym_symbol_t *s : objs) {
        if (!absolute(s))
            continue;
        if (s->s_init) {
            emitPsectDirective(false);
            lexEmitFileLine(s->s_line, s->s_filename, true);
            writeObject(s);
        } else {
            emitAbsObject(s);
        }
    }
}

// Cleared and kept data share their checks; kept objects are written by
// address, cleared ones go to their space.
void unclearedOrCleared(vec_t *list, bool cleared)
{
    for (sym_symbol_t *s : listOf(list)) {
        if (s->s_storage == STOR_STATIC && symSize(s) == 0 && !isBitObject(s))
            alert(744, symName(s));
        if (externOrStatic(s))
            emitSymbolDecl(s);
        if (declaredOnly(s))
            continue;
        // Kept objects are emitted at once; cleared ones are just recorded, and emitBankData emits
        // them when it reaches their space.
        if (!cleared)
            emitAbsObject(s);
        else if (s->s_space)
            spaceObjects[s->s_space].cleared.push_back(s);
    }
}

bool literalOrder(const lex_strlit_t *a, const lex_strlit_t *b)
{
    // Empty strings sort first, then longer before shorter, then the higher serial first: lengths
    // 3, 0 and 5 come out as 0, 5, 3. The serial makes the order of equal lengths repeatable,
    // which std::sort alone does not promise.
    if ((a->length == 0) != (b->length == 0))
        return a->length == 0;
    if (a->length != b->length)
        return a->length > b->length;
    return a->serial > b->serial;
}

} // namespace

// Merged literals are not counted, since they occupy bytes of their owner. The sum is kept in 64
// bits and capped at the largest 32-bit value instead of wrapping.
uint32_t lexStringBytes()
{
    uint64_t n = 0;
    for (uint32_t i = 0; lex_state.strlits && i < vec_size(lex_state.strlits); i++)
        n += static_cast<lex_strlit_t *>(vec_elementAt(lex_state.strlits, i))->length;
    return n > 0xffffffffull ? 0xffffffffu : static_cast<uint32_t>(n);
}

namespace {

void stringLiterals()
{
    vec_t *lits = lex_state.strlits;
    if (!lits || vec_size(lits) == 0)
        return;
    setPsect(nullptr, psectRow(PSECT_CONST), CONST_PSECT);
    emitPsectDirective(false);
    std::vector<lex_strlit_t *> order;
    for (uint32_t i = 0; i < vec_size(lits); i++)
        order.push_back(static_cast<lex_strlit_t *>(vec_elementAt(lits, i)));
    std::sort(order.begin(), order.end(), literalOrder);
    for (lex_strlit_t *l : order) {
        emit("%s:\n", symName(l->label));
        emitByteList(l->bytes, l->length);
    }
    // A merged literal emits no bytes; its label is equated to a place inside its owner. Text "lo"
    // sharing the end of "hello" would get the owner's label plus 3.
    for (uint32_t i = 0; lex_state.mergedlits && i < vec_size(lex_state.mergedlits); i++) {
        auto *m = static_cast<lex_strlit_t *>(vec_elementAt(lex_state.mergedlits, i));
        emit("%s\tequ\t%s+%u\n", symName(m->label), symName(m->owner->label), m->offset);
    }
}

void floatConstants()
{
    // Entries are numbered from 1, and lexFconstAt returns null for 0.
    for (uint32_t n = 1; n <= lexFconstCount(); n++) {
        const lex_fconst_t *f = lexFconstAt(n);
        char text[64];
        // Seventeen significant digits are enough to read a double back unchanged. The # flag
        // keeps the decimal point on whole values, so 1.0 does not print as a bare 1.
        snprintf(text, sizeof text, "%#.17g", f->value);
        emitFloatConst(n, text, f->size, f->quals);
    }
}

// All bits of the list are pooled and rounded up to bytes once: three one-byte objects and nine
// bits give 3 + 2 = 5. The result is capped, not wrapped.
uint32_t byteSize(const std::vector<sym_symbol_t *> &objs)
{
    uint64_t bytes = 0, bits = 0;
    for (sym_symbol_t *s : objs) {
        if (isBitObject(s))
            bits++;
        else
            bytes += symSize(s);
    }
    bytes += (bits + 7) / 8;
    return bytes > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(bytes);
}

} // namespace

// A symbol without an initialiser emits nothing and does not gain S_DEFINED.
void emitInitializer(sym_symbol_t *sym)
{
    if (!sym || !sym->s_init)
        return;
    initWalk(sym->s_type, sym->s_init, true, false, sym);
    sym->s_flags |= S_DEFINED;
}

void emitBankData(vec_t *spaces)
{
    bool anyInit = false, anyCleared = false;
    for (uint32_t i = 0; spaces && i < vec_size(spaces); i++) {
        auto *sp = static_cast<sym_varspace_t *>(vec_elementAt(spaces, i));
        auto found = spaceObjects.find(sp);
        if (found == spaceObjects.end())
            continue;
        const space_objects_t &o = found->second;
        // Two passes over the list put byte objects ahead of bit objects, keeping the list order
        // within each group.
        for (bool bits : {false, true})
            for (sym_symbol_t *s : o.cleared)
                if (isBitObject(s) == bits)
                    emitAbsObject(s);
        for (sym_symbol_t *s : o.initialised) {
            if (isBitObject(s))
                continue;
            // This reserves the storage the start-up fills. Skipping bit objects does not disturb
            // a literal image, because a space holding any is never given one.
            setPsect(s, sp->v_data);
            lexEmitFileLine(s->s_line, s->s_filename, true);
            if (absolute(s) && inRamOrEeprom(s))
                absInitError(s);
            emitAbsObject(s);
        }
        for (sym_symbol_t *s : o.initialised)
            if (isBitObject(s))
                emitAbsObject(s);
        // Both fields receive byte counts, with bits rounded up: the first for the cleared
        // objects, the second for the initialised ones.
        sp->v_emittedsize = byteSize(o.cleared);
        sp->v_emittedbitsize = byteSize(o.initialised);
        anyCleared |= !o.cleared.empty();
        anyInit |= !o.initialised.empty();
    }
    forgetBank();
    const bool directives = asmOutputName && !suppress_output;
    if (anyInit && (runtimeFlags & RUNTIME_INIT)) {
        // Start-up code belongs to no C line. Naming the output file makes emitFileLine write
        // "line #" in place of a number, so the 0 is not used.
        if (directives)
            lexEmitFileLine(0, asmOutputName, true);
        emitCopySpaces(spaces);
    }
    if (anyCleared && (runtimeFlags & RUNTIME_CLEAR)) {
        if (directives)
            lexEmitFileLine(0, asmOutputName, true);
        emitClearSpaces(spaces);
    }
}

// The object lists must already be sorted out by lexPrepareGlobals or lexFlushAllocList. The first
// three writers fill spaceObjects, so they must precede emitBankData, whose copy and clear code in
// turn lies between emitStartInit and emitCinitEnd. A second run without lex_data_reset would
// record the objects twice.
void lexEmitGlobalData()
{
    initialisedData();
    constantData();
    unclearedOrCleared(lex_state.clearlist, true);
    unclearedOrCleared(lex_state.keptlist, false);
    stringLiterals();
    floatConstants();
    cfgEmitAll();
    if (asmOutputName)
        emit("\tfile\t\"%s\"\n\tline\t#\n", asmOutputName);
    emitStartInit();
    emitBankData(getGlobSpaces());
    emitBankData(varspace_bits);
    emitIvtSelect();
    emitCinitEnd();
}

// Null means the space has no literal image, which is also the answer before initialisedData has
// run. The pointer leads into spaceObjects and dies with lex_data_reset.
const std::vector<uint8_t> *lexLiteralImage(sym_varspace_t *sp)
{
    auto found = spaceObjects.find(sp);
    return found != spaceObjects.end() && found->second.literal ? &found->second.image : nullptr;
}

void lex_data_reset()
{
    spaceObjects.clear();
}
