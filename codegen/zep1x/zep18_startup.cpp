// Start-up code, objects placed by address and the file trailer. The
// start-up lines go straight to the output: they are written between
// functions, outside the line buffer's psect tracking.
#include "zep18_startup.h"
#include "zep18_bank.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "alert.h"
#include "cg_emit.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "cmode.h"
#include "interrupts.h"
#include "k18.h"
#include "lex.h"
#include "lists.h"
#include "mach.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "zep18_actions.h"
#include "zep18_exit.h"
#include "zep18_psect.h"
#include "zep18_qual.h"
#include "zep18_spaces.h"
#include "zep1x.h"

namespace {

// Tested against errataWord in emitStartInit to decide whether the NVMREG sequence goes out.
constexpr uint64_t ERRATA_NVMREG_BIT = 0x40000;

// Running numbers for the copy_data and clear_ labels. Both emitLiteralBlock and emitClearBlock
// write clear_ labels, so they must draw from the one clearLoops counter or labels would collide.
uint32_t copyLoops, clearLoops;
bool tblptruCleared; // by a copy block, for the end of the initialisation
// Filled by the first call of undefIntInstruction and returned from then on, so a later change of
// handling or chip shows only after zep18_startupReset.
const char *undefInstruction;
// Owned here: zep18_addStartupRange grows them, emitModuleEnd writes them as symbols and
// zep18_startupReset frees them.
lists_range_t *absbssRanges, *dataRanges;

// The psect directive is written at once, because the emitDirect lines that follow bypass the line
// buffer and would otherwise land in the previous psect.
void select(uint32_t row)
{
    setPsect(nullptr, psectRow(row));
    emitPsectDirective(false);
}

// The loops count in FSR2 where FSR1 is the stack pointer.
int counterFsr()
{
    return data_stack_model == STACK_COMPILED ? 1 : 2;
}

// Spaces that start-up neither copies nor clears: empty ones, SFR spaces and absolute ones.
bool leftOut(const sym_varspace_t *sp)
{
    return sp->v_size == 0 || (sp->v_flags & (VS_SFR | VS_ABS));
}

// Returns the non-null spaces, largest start-up work first; a null vector gives an empty list. The
// emit functions below use v_emittedsize as the count of bytes to clear and v_emittedbitsize as
// the count of bytes to copy, so 10 cleared and 20 copied bytes sort as 30.
std::vector<sym_varspace_t *> sortedSpaces(vec_t *spaces)
{
    std::vector<sym_varspace_t *> out;
    for (uint32_t i = 0; spaces && i < vec_size(spaces); i++)
        if (auto *sp = static_cast<sym_varspace_t *>(vec_elementAt(spaces, i)))
            out.push_back(sp);
    std::sort(out.begin(), out.end(), [](const sym_varspace_t *a, const sym_varspace_t *b) {
        const uint64_t ta = uint64_t(a->v_emittedsize) + a->v_emittedbitsize;
        const uint64_t tb = uint64_t(b->v_emittedsize) + b->v_emittedbitsize;
        if (ta != tb)
            return ta > tb;
        // std::sort is not stable, so equal totals need the serial as a second key to keep the
        // output order the same from run to run.
        return a->v_serial > b->v_serial;
    });
    return out;
}

// Null for a missing or unnamed psect; the block emitters treat that as fatal once there are bytes
// to handle.
const char *psectName(const code_psect_t *p)
{
    return p && p->name ? p->name : nullptr;
}

// Sections of the older compiler's source mapped to this space, of a kind.
std::vector<const char *> k18Sections(const sym_varspace_t *sp, uint32_t kind)
{
    std::vector<const char *> out;
    vec_t *names = k18SpaceSections(sp->v_name);
    for (uint32_t i = 0; names && i < vec_size(names); i++) {
        const auto *name = static_cast<const char *>(vec_elementAt(names, i));
        // Names without a section record are dropped. The callers ask for kind 'i' when copying
        // and kind 'u' when clearing.
        const k18_section_t *sec = k18FindSection(name);
        if (sec && sec->kind == kind)
            out.push_back(name);
    }
    return out;
}

bool inBigram(const sym_symbol_t *sym, uint64_t address)
{
    if (sym->s_flags & S_FAKE)
        return false;
    const lists_class_t *cls = zep18_spacestate.bigramClass;
    // The range test must come before the cast: 0x100000100 would be cut to 0x100 and could match
    // the class by accident.
    return cls && address <= 0xffffffffu && lists_classContains(static_cast<uint32_t>(address), cls);
}

bool bitObject(const sym_symbol_t *sym)
{
    return isBitType(sym->s_type);
}

// Reserves the btemp bytes and names overlapping views of them by width. With 12 bytes, none spare
// and none for btempLonglong, wtemp0 to wtemp5 lie at 0, 2 up to 10, ttemp0 to ttemp3 at 0, 3, 6
// and 9, ltemp0 to ltemp2 at 0, 4 and 8, and lltemp0 at 0.
void temporaryPsect()
{
    const zep18_spacestate_t &st = zep18_spacestate;
    const bool flagByte = int_flagsInUse();
    if (!st.btempSize && !flagByte)
        return;
    // The interrupt flag symbol is set to btemp itself, not to a byte of its own, so one byte must
    // exist even when no temporaries were requested.
    const uint32_t t = std::max<uint32_t>(st.btempSize, flagByte ? 1 : 0);
    // The spare bytes get no names: only statement temporaries use them.
    const uint32_t named = t - std::min(st.btempSpare, t);
    // The btempLonglong part is kept out of the w, t and l numbering below; only the ll names and
    // the fixed-offset ones may reach into it.
    const uint32_t b = std::min(st.btempLonglong, named), plain = named - b;
    emitDirect("       psect   temp,common,ovrld,class=COMRAM,space=1,lowdata\n");
    emitDirect("\tglobal\tbtemp\nbtemp:\n\tds\t%d\n", static_cast<int>(t));
    if (flagByte)
        emitDirect("\tglobal\t%s\n\t%s\tset btemp\n", int_flagsSymbol(), int_flagsSymbol());
    auto alias = [&](const char *kind, uint32_t n, uint32_t at, uint32_t width) {
        // An alias reaching past the reserved bytes would name other data.
        if (at + width > named)
            return;
        emitDirect("\tglobal\t%stemp%u\n\t%stemp%u set btemp+%u\n", kind, n, kind, n, at);
    };
    for (uint32_t i = 0; i < plain / 2; i++)
        alias("w", i, 2 * i, 2);
    // Numbers 8 here and 5 to 7 below are extra views at fixed offsets that the regular steps do
    // not produce. They overlap the others, and alias drops those that do not fit: with 10 named
    // bytes ttemp7 would end at 11 and is left out.
    alias("w", 8, 1, 2);
    if (plain > 2)
        for (uint32_t i = 0; i < plain / 3; i++)
            alias("t", i, 3 * i, 3);
    alias("t", 5, 1, 3);
    alias("t", 6, 4, 3);
    alias("t", 7, 8, 3);
    for (uint32_t i = 0; i < plain / 4; i++)
        alias("l", i, 4 * i, 4);
    // Counts over all named bytes, not just the plain ones, since the eight-byte temporaries may
    // use the whole area.
    for (uint32_t i = 0; i < named / 8; i++)
        alias("ll", i, 8 * i, 8);
}

// Fills the vector of one priority with the undefined-interrupt instruction and reports it.
// Nothing is written when a handler for that priority exists or its level has a SIVT.
void unassignedVector(bool high)
{
    const uint32_t level = high ? 2 : 1;
    if ((high ? qual_hiPriorityISR() : qual_loPriorityISR()) || int_levelHasSIVT(level))
        return;
    emitDirect("; %s-priority interrupt vector is unassigned\n", high ? "high" : "low");
    select(high ? PSECT_INTCODE : PSECT_INTCODELO);
    emit("\tGLOBAL\t__undefint_%s\n__undefint_%s:\n", high ? "hi" : "lo", high ? "hi" : "lo");
    emit("\t%s\n", undefIntInstruction());
    alert_noline(2102, high ? "high-priority " : "low-priority ", int_getUndefDescription());
}

// An FSR loaded with an address or a count; without lfsr (the erratum's
// work-around) through W, which the loops below set only afterwards.
void loadFsr(const char *indent, int fsr, const char *value)
{
    // The lfsr form takes two words and the other four; zep18_literalLoopWords counts on these
    // sizes and must change with them.
    if (modeFlags & MODE_LFSROK)
        emitDirect("%slfsr\t%d,%s\n", indent, fsr, value);
    else
        emitDirect("%smovlw\tlow(%s)\n%smovwf\tfsr%dl,c\n%smovlw\thigh(%s)\n%smovwf\tfsr%dh,c\n", indent, value,
                   indent, fsr, indent, value, indent, fsr);
}

} // namespace

// Opens the initialisation code with its entry labels. The copy and clear blocks append to the
// same psect, so this must be emitted before them.
void emitStartInit()
{
    select(PSECT_CINIT);
    emitDirect("global start_initialization\nstart_initialization:\n\n");
    emitDirect("global __initialization\n__initialization:\n");
    if (errataWord & ERRATA_NVMREG_BIT)
        emitDirect("; NVMREG Errata\nif nvmcon\n\tbsf (nvmcon & 0xff),7,c\n\tbcf (nvmcon & 0xff),6,c\nendif\n");
}

// Copies size bytes from the program memory image to RAM with table reads. Up to 2 bytes are
// written out one by one, up to 255 are counted in W, and more are counted in an FSR.
void emitCopyBlock(const char *what, const char *image, const char *data, uint32_t size)
{
    if (size == 0)
        return;
    // Checked after the size, so an empty block may come without names.
    if (!what || !image || !data)
        alert_fatal(5);
    const char *src = strcache_printf("__p%s", image), *dst = strcache_printf("__p%s", data);
    const int fsr = counterFsr();
    select(PSECT_CINIT);
    emitDirect("; Initialize objects allocated to %s (%u bytes)\n", what, size);
    emitDirect("\tglobal %s\n", src);
    emitDirect("\t; load TBLPTR registers with %s\n", src);
    emitDirect("\tmovlw\tlow (%s)\n\tmovwf\ttblptrl\n", src);
    emitDirect("\tmovlw\thigh(%s)\n\tmovwf\ttblptrh\n", src);
    // Below 64K the upper byte of the address is zero, so it is cleared without going through W,
    // and the flag lets zep18_startupClearedTblptru report that.
    if (zep18_romBelow64K()) {
        emitDirect("\tclrf\ttblptru\n");
        tblptruCleared = true;
    } else {
        emitDirect("\tmovlw\tlow highword(%s)\n\tmovwf\ttblptru\n", src);
    }
    // a byte takes 6 bytes of code, the W-counted loop 16 for any count
    if (size <= 2) {
        // Two bytes cost 12 bytes of code here; three would cost 18 against the loop's 16.
        for (uint32_t i = 0; i < size; i++)
            emitDirect("\ttblrd*+ ;fetch initializer\n\tmovff\ttablat, %s+%u\t\t\n", dst, i);
        return;
    }
    const uint32_t n = copyLoops++;
    // Neither the table read nor movff touches W: it counts a short block.
    if (size <= 255) {
        // FSR0 has to be loaded before the count, because loadFsr may go through W and would
        // destroy it.
        loadFsr("\t", 0, dst);
        emitDirect("\tmovlw\t%u\n", size);
        emitDirect("\tcopy_data%u:\n\ttblrd\t*+\n\tmovff\ttablat, postinc0\n", n);
        emitDirect("\tdecf\twreg\n\tbnz\tcopy_data%u\n", n);
        return;
    }
    // W cannot hold counts above 255, so a second FSR does, while FSR0 walks the destination.
    loadFsr("\t", 0, dst);
    loadFsr("\t", fsr, strcache_printf("%u", size));
    emitDirect("\tcopy_data%u:\n\ttblrd\t*+\n\tmovff\ttablat, postinc0\n", n);
    // Reading postdec is done only for its side effect of decrementing the FSR; the byte read is
    // discarded. Then the low and high halves are tested in turn. For 300 (0x12C) the low half
    // reaches zero after 44 passes at 0x100, the high half still loops, and 256 more passes end at
    // zero.
    emitDirect("\tmovf\tpostdec%d,w\n\tmovf\tfsr%dl,w\n\tbnz\tcopy_data%u\n", fsr, fsr, n);
    emitDirect("\tmovf\tfsr%dh,w\n\tbnz\tcopy_data%u\n", fsr, n);
}

// Stores the initial values with instructions instead of table reads, so no table pointer is
// loaded. Each byte costs a clrf, a setf or a movwf, and long runs of 0 or 0xFF become a loop over
// FSR0.
void emitLiteralBlock(const char *what, const char *data, const std::vector<uint8_t> &image)
{
    if (image.empty())
        return;
    if (!what || !data)
        alert_fatal(5);
    const char *dst = strcache_printf("__p%s", data);
    select(PSECT_CINIT);
    emitDirect("; Initialize objects allocated to %s (%u bytes) from literals\n", what,
               static_cast<unsigned>(image.size()));
    int w = -1; // W's value, once a movlw has set it
    for (size_t i = 0; i < image.size(); i++) {
        const unsigned b = image[i], at = static_cast<unsigned>(i);
        if (const size_t run = zep18_literalLoopRun(image, i)) {
            const int n = static_cast<int>(clearLoops++);
            loadFsr("\t", 0, strcache_printf("%s+%u", dst, at));
            emitDirect("\tmovlw\t%u\nclear_%d:\n\t%s\tpostinc0,c\n\tdecf\twreg\n\tbnz\tclear_%d\n",
                       static_cast<unsigned>(run), n, b ? "setf" : "clrf", n);
            // The loop counts W down to zero. Without this, a 5 before and after a long run of
            // zeros would skip the second movlw and store 0.
            w = 0;
            // The for statement adds the last one, so the next byte looked at is the one just
            // after the run.
            i += run - 1;
            continue;
        }
        if (b == 0) {
            emitDirect("\tclrf\t(%s+%u)&0xffh,c\n", dst, at);
        } else if (b == 0xFF) {
            emitDirect("\tsetf\t(%s+%u)&0xffh,c\n", dst, at);
        } else {
            // clrf and setf leave W alone, so a value stays usable across them: 5, 0, 5 needs a
            // single movlw.
            if (static_cast<int>(b) != w)
                emitDirect("\tmovlw\t%u\n", b);
            w = static_cast<int>(b);
            emitDirect("\tmovwf\t(%s+%u)&0xffh,c\n", dst, at);
        }
    }
}

// The FSR's load, movlw, the store, decf and bnz; a byte one by one is a
// word.
size_t zep18_literalLoopWords()
{
    return (modeFlags & MODE_LFSROK ? 2 : 4) + 4;
}

// Length of the run of equal 0 or 0xFF bytes starting at this index if a loop is shorter than
// single stores, else 0. An index past the end also gives 0.
size_t zep18_literalLoopRun(const std::vector<uint8_t> &image, size_t at)
{
    if (at >= image.size() || (image[at] != 0 && image[at] != 0xFF))
        return 0;
    size_t run = 1;
    // The run is capped at 255 because W counts it; 300 zeros become one loop of 255 and another
    // of 45.
    while (at + run < image.size() && image[at + run] == image[at] && run < 255)
        run++;
    // A single store is one word, so with lfsr a run of 6 costs the same 6 words either way and
    // the loop starts at 7; without lfsr it starts at 9.
    return run > zep18_literalLoopWords() ? run : 0;
}

// False when the chip or its program memory top is unknown or external memory is present, so that
// callers fall back to loading the whole table pointer.
bool zep18_romBelow64K()
{
    return cg_chip && cg_chip->c_romtop && cg_chip->c_romtop < 0x10000 && !cg_chip->c_extmem.hi;
}

// True only once a copy block has emitted the clrf since the last reset; literal blocks do not
// touch the table pointer and leave this unchanged.
bool zep18_startupClearedTblptru()
{
    return tblptruCleared;
}

// Zeroes size bytes of a psect, with single clrf instructions, a W-counted loop or an FSR-counted
// loop by size. For a psect of bit objects the label is a bit address, hence the division by 8.
void emitClearBlock(const char *what, const char *psect, int32_t bank, uint32_t size, bool bits)
{
    if (size == 0)
        return;
    if (!what || !psect)
        alert_fatal(5);
    const char *label = strcache_printf("__p%s", psect), *suffix = bits ? "/8" : "";
    select(PSECT_CINIT);
    emitDirect("; Clear objects allocated to %s (%u bytes)\n", what, size);
    emitDirect("\tglobal %s\n", label);
    // Single clears need an address reachable directly through the access bank or one bank select.
    // BANK_BIG and BANK_NONE offer neither, so even one byte goes through FSR0.
    if (size <= 6 && bank != BANK_BIG && bank != BANK_NONE) {
        if (bank != BANK_ACCESS)
            emitDirect("movlb\t%d\n", static_cast<int>(bank));
        // Runs from the last byte to the first: size 3 clears offsets 2, 1 and 0.
        for (uint32_t i = size; i-- > 0;)
            emitDirect("clrf\t(%s%s+%d)&0xffh,%c\n", label, suffix, static_cast<int>(i),
                       bank == BANK_ACCESS ? 'c' : 'b');
        return;
    }
    const int n = static_cast<int>(clearLoops++);
    loadFsr("", 0, strcache_printf("%s%s", label, suffix));
    if (size <= 254) {
        emitDirect("movlw\t%d\nclear_%d:\nclrf\tpostinc0,c\ndecf\twreg\nbnz\tclear_%d\n", static_cast<int>(size), n,
                   n);
        return;
    }
    const int fsr = counterFsr();
    loadFsr("", fsr, strcache_printf("%d", static_cast<int>(size)));
    emitDirect("clear_%d:\nclrf\tpostinc0,c\n", n);
    // Counts down by reading postdec and testing both halves, as in emitCopyBlock.
    emitDirect("movf\tpostdec%d,w\nmovf\tfsr%dl,w\nbnz\tclear_%d\n", fsr, fsr, n);
    emitDirect("movf\tfsr%dh,w\nbnz\tclear_%d\n", fsr, n);
}

// Emits the initialisation of each space that has data. Mapped K18 spaces are handled by section,
// with names and sizes from the section records, and never reach the psects of the space itself.
void emitCopySpaces(vec_t *spaces)
{
    for (sym_varspace_t *sp : sortedSpaces(spaces)) {
        if (leftOut(sp))
            continue;
        if (k18IsMappedSpace(sp->v_name)) {
            for (const char *sec : k18Sections(sp, 'i'))
                emitCopyBlock(strcache_printf("K18 Section: %s", sec), strcache_printf("%s_i", sec), sec,
                              k18SectionSize(sec));
            continue;
        }
        if (sp->v_emittedbitsize == 0)
            continue;
        // Reported here because initial values would be lost; emitClearSpaces passes over such a
        // space silently.
        if (sp->v_ram == 0) {
            alert_noline(1408);
            continue;
        }
        // A space with a literal image is stored from code, and its v_idata psect is then not read
        // at all.
        if (const std::vector<uint8_t> *image = lexLiteralImage(sp))
            emitLiteralBlock(sp->v_name, psectName(sp->v_data), *image);
        else
            emitCopyBlock(sp->v_name, psectName(sp->v_idata), psectName(sp->v_data), sp->v_emittedbitsize);
    }
}

// The counterpart of emitCopySpaces for uncopied objects, using the same order and the same split
// between mapped sections and ordinary psects.
void emitClearSpaces(vec_t *spaces)
{
    for (sym_varspace_t *sp : sortedSpaces(spaces)) {
        if (leftOut(sp))
            continue;
        if (k18IsMappedSpace(sp->v_name)) {
            for (const char *sec : k18Sections(sp, 'u'))
                emitClearBlock(strcache_printf("K18 Section: %s", sec), sec, k18SectionBank(sec),
                               k18SectionSize(sec), false);
            continue;
        }
        if (!sp->v_bss || sp->v_emittedsize == 0 || sp->v_ram == 0)
            continue;
        emitClearBlock(sp->v_name, psectName(sp->v_bss), sp->v_bank, sp->v_emittedsize, sp->v_bits == 1);
    }
}

// Defines a variable in the output: an absolute one as an equ, any other as a label with reserved
// bytes in the psect its storage calls for. Functions and null symbols are ignored.
void emitAbsObject(sym_symbol_t *sym)
{
    if (!sym)
        return;
    const sym_type_t *t = typeUnqual(sym->s_type);
    if (t && t->t_item == T_FTN)
        return;
    sym_varspace_t *sp = sym->s_space;
    code_psect_t *psect = nullptr;
    if (sp) {
        if (sym->s_storage == STOR_AUTO || sym->s_storage == STOR_PARAM)
            psect = sp->v_cstack;
        else if (sym->s_initlist && sym->s_initlist == lex_state.initlist)
            psect = sp->v_data;
        else if (sym->s_initlist && sym->s_initlist == lex_state.keptlist)
            // The older compiler's sections have no persistent psect: an
            // object left uncleared still lies in its section.
            psect = sp->v_nv ? sp->v_nv : k18IsMappedSpace(sp->v_name) ? sp->v_bss : nullptr;
        else
            psect = sp->v_bss;
    }
    const bool abs = (sym->s_flags & ABSADDR) != 0, bit = bitObject(sym);
    // An absolute object reserves nothing in a psect, so none is selected for it.
    if (!abs && psect)
        setPsect(sym, psect);
    // The address of a bit object counts bits: bit address 1029 lies in byte 128.
    const uint64_t address = bit ? sym->s_addr / 8 : sym->s_addr;
    const bool big = abs && inBigram(sym, address);
    const bool isExtern = sym->s_storage == GLOBVAR;
    if (isExtern && !(abs && big))
        emitDirect("\tglobal\t%s\n", symName(sym));
    const uint32_t size = symSize(sym);
    // Storage is reserved with ds, except in the far bank, where the object is written out as that
    // many zero bytes.
    if (!abs) {
        sym->s_flags |= S_DEFINED;
        emit("%s:\n", symName(sym));
        if (bit)
            emit("       ds      1\n");
        else if (sp && sp->v_bank == BANK_FAR)
            emit("\trept %u\n\t\tdb\t0\n\tendm\n", size);
        else
            emit("       ds      %u\n", size);
        return;
    }
    emit("%s  equ     %llu\n", symName(sym), static_cast<unsigned long long>(address));
    if (big) {
        // A bit object gets two records: one under its name with the bit address and length 0, and
        // one for the byte that holds it, where the name is only an assembler comment.
        if (bit) {
            emit("\n\tDABS\t1,%llu,0,%s\n", static_cast<unsigned long long>(sym->s_addr), symName(sym));
            emit("\n\tDABS\t1,%llu,%u\t;%s\n", static_cast<unsigned long long>(address), 1u, symName(sym));
        } else {
            emit("\n\tDABS\t1,%llu,%u,%s\n", static_cast<unsigned long long>(address), size, symName(sym));
        }
    }
    sym->s_flags |= S_DEFINED;
}

// The assembler has no floating-point data directive: the constant goes
// out as its bytes in the target's format, low byte first.
void emitFloatConst(uint32_t n, const char *text, uint32_t size, uint64_t)
{
    // Missing text counts as 0.0, and a size outside 1 to 4 is taken as 4. A bit pattern of
    // 0x3F800000 goes out as 0x00,0x00,0x80,0x3F.
    select(PSECT_CONST);
    const double value = text ? strtod(text, nullptr) : 0.0;
    if (size < 1 || size > 4)
        size = 4;
    const uint64_t bits = floatToBits(value, size, 0);
    emit("e%u:\n\tdb\t", n);
    for (uint32_t i = 0; i < size; i++)
        emit("%s0x%02X", i ? "," : "", static_cast<unsigned>((bits >> (8 * i)) & 0xFF));
    emit("\t; %s\n", text ? text : "0");
}

// Chooses the instruction for unassigned vectors. Reset and trap are used only if the chip
// supports them; otherwise the result is a jump to itself, which halts the program there.
const char *undefIntInstruction()
{
    if (undefInstruction)
        return undefInstruction;
    const uint32_t h = int_getUndefHandling();
    // Callers must rule out the unknown handling first, as emitModuleEnd does before it calls
    // unassignedVector.
    DB_ASSERT(h != UNDEFINTS_UNKNOWN);
    if (h == UNDEFINTS_IGNORE)
        undefInstruction = "";
    else if (h == UNDEFINTS_RESET && cg_chip && chip_supportsReset(cg_chip))
        undefInstruction = "reset";
    else if (h == UNDEFINTS_SWBP && cg_chip && chip_supportsTrap(cg_chip))
        undefInstruction = "trap";
    else
        undefInstruction = "goto $";
    return undefInstruction;
}

// Reentrant functions get the access bank whatever bank is asked for; a null function uses the
// bank given.
void mach_setParamBank(sym_symbol_t *fn, int32_t bank)
{
    bank_setParamBank(fn && (fn->s_flags2 & S2_REENTRANT) ? BANK_ACCESS : bank);
}

// Writes the trailer once all functions are out, since the table-pointer count and the reserved
// sizes it reports depend on what they used. The end directive must stay last.
void emitModuleEnd()
{
    const bool ignore = int_getUndefHandling() == UNDEFINTS_IGNORE;
    // Without a handling (the code generator run on its own) the vectors
    // are left to whoever links the program.
    if (cg_chip && !chip_supportsHIVT(cg_chip) && !ignore && int_getUndefHandling() != UNDEFINTS_UNKNOWN) {
        unassignedVector(true);
        unassignedVector(false);
    }
    // The medium model is asked about only when the small one does not fit, so at most one of the
    // two symbols is declared.
    const bool small = smallconstFits(), medium = !small && mediumconstFits();
    // The byte at the end keeps a pointer just past the last object on the
    // page; a program without const data has no such pointer.
    if ((small || medium) && psectConstOpened()) {
        select(PSECT_CONST);
        emit("\tdb 0\t; dummy byte at the end\n");
    }
    if (small)
        emitDirect("\tglobal\t__smallconst\n");
    if (medium)
        emitDirect("\tglobal\t__mediumconst\n");
    // The reads emitted after the tblptrh preset rely on it: a count that
    // grew since would leave them reading the wrong page.
    if (zep18_tblptr.tblptrhPreset && activeTblptrBytes() != 1)
        alert(1283, static_cast<unsigned long>(activeTblptrBytes()));
    emitDirect("\tGLOBAL\t__activetblptr\n__activetblptr\tEQU\t%d\n", static_cast<int>(activeTblptrBytes()));
    if (actions_state.structretSize) {
        emit("       psect   struct,common,ovrld,class=COMRAM,space=1,noexec\nstructret:\n");
        emit("\tds\t%u\n", actions_state.structretSize);
    }
    // The interrupt saves live in each function's own auto area, so the
    // shared save areas stay empty.
    emitDirect("\tpsect\tintsave_regs,class=BIGRAM,space=1,noexec\n");
    // A bank number of zero or more puts the parameter area in that bank, so 2 gives psect param2
    // in class BANK2 and ___rparam_used 0. A negative value puts it in COMRAM as rparam with
    // ___rparam_used 1.
    const int32_t bank = tempBank();
    if (bank >= 0) {
        emit("\tPSECT\tparam%d,class=BANK%d,space=1,noexec\n", bank, bank);
        emit("\tGLOBAL\t__Lparam%d\n\tFNCONF\tparam%d,??,?\n", bank, bank);
        emit("\tGLOBAL\t%s\n\t%s EQU %d\n", "___rparam_used", "___rparam_used", 0);
        emit("\tGLOBAL\t%s\n\t%s EQU %d\n", "___param_bank", "___param_bank", bank);
    } else {
        emit("\tPSECT\trparam,class=COMRAM,space=1,noexec\n");
        emit("\tGLOBAL\t__Lrparam\n\tFNCONF\trparam,??,?\n");
        emit("\tGLOBAL\t%s\n\t%s EQU %d\n", "___rparam_used", "___rparam_used", 1);
        emit("\tGLOBAL\t%s\n\t%s EQU %d\n", "___param_bank", "___param_bank", 0);
    }
    if (vorniskUsed)
        emitDirect("GLOBAL\t___IT\n___IT\tEQU\t%d\n", static_cast<int>(vorniskNumber));
    // The line is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    auto direct = [](const char *line) { emitDirect("%s", line); };
    lists_writeRangeSymbols(absbssRanges, "absbss", direct);
    lists_writeRangeSymbols(dataRanges, "data", direct);
    // Makes the common names __Lparam and __Hparam stand for whichever parameter psect was chosen
    // above.
    if (bank == BANK_ACCESS)
        emitDirect("GLOBAL\t__Lparam, __Hparam\nGLOBAL\t__Lrparam, __Hrparam\n"
                   "__Lparam\tEQU\t__Lrparam\n__Hparam\tEQU\t__Hrparam\n");
    else if (bank >= 0)
        emitDirect("GLOBAL\t__Lparam, __Hparam\nGLOBAL\t__Lparam%d, __Hparam%d\n"
                   "__Lparam\tEQU\t__Lparam%d\n__Hparam\tEQU\t__Hparam%d\n",
                   bank, bank, bank, bank);
    if (cmode_test(CMODE_K18 | CMODE_K18E)) {
        emitDirect(";;\n;; K18 inline assembly external references\n;;\n");
        vec_t *names = k18AsmNames();
        uint32_t written = 0;
        for (uint32_t i = 0; names && i < vec_size(names); i++) {
            const auto *asmName = static_cast<const char *>(vec_elementAt(names, i));
            // Only assembler names with a C counterpart get an equ, and written counts just those,
            // so the None line also appears when names exist but none has one.
            if (const char *c = k18AsmCName(asmName)) {
                emitDirect("%s equ %s\n", asmName, c);
                written++;
            }
        }
        if (!written)
            emitDirect(";; None.\n");
    }
    temporaryPsect();
    if ((runtimeFlags & RUNTIME_FLP) && zep18_spacestate.flpReserved) {
        emit("\tDABS\t1,%u,1,___DCDelay\n", zep18_spacestate.flpAddress);
        emit("\tDABS\t1,%u,1,___flp_WREG_temp\n", zep18_spacestate.flpAddress + 1);
    }
    // The jump to the high-priority table is left out only if undefined interrupts are ignored and
    // the low level has neither a handler nor a table. It cannot meet the filler of
    // unassignedVector in this psect, because that returns early when level 2 has a SIVT.
    if (int_levelHasSIVT(2) && !(!qual_loPriorityISR() && !int_levelHasSIVT(1) && ignore)) {
        select(PSECT_INTCODE);
        emit("\tgoto\t__psivt_hi\n");
    }
    emit("\tend\n");
}

// Ranges must be added before emitModuleEnd, which writes them out as the absbss and data symbols.
void zep18_addStartupRange(bool data, uint32_t lo, uint32_t hi)
{
    lists_addRange(data ? &dataRanges : &absbssRanges, lo, hi, 1);
}

// Must run between programs: label numbers restart, and the cached instruction is dropped because
// the next chip or handling may differ.
void zep18_startupReset()
{
    copyLoops = clearLoops = 0;
    tblptruCleared = false;
    undefInstruction = nullptr;
    lists_freeRanges(absbssRanges);
    lists_freeRanges(dataRanges);
    // Cleared after freeing so that the next zep18_addStartupRange starts new lists instead of
    // extending freed ones.
    absbssRanges = dataRanges = nullptr;
}
