/*
 * Produces the text that ties a program to its ZEP18 device: start-up assembly, linker placement
 * options, and the macros and options handed to the compiler stages, assembler and hex tool. The
 * start-up writer takes stack, heap, interrupt and class data from a shared record, while the
 * option builders read the global settings, the chip description and the symbol table. Start-up
 * code and link options are made for a pre-link and again for the final link, and the two have to
 * agree on whether cinit directly follows init. A static stage flag, switched on when the final
 * link options are built, tells the common option code which link it serves. Errata bits and
 * floating-point widths can still change from program metadata, so that metadata has to be read
 * before the builders that use them. A reset clears the record, the stage flag and the cached
 * lookups between runs.
 */
#include "driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "app.h"
#include "osdep.h"
#include "arglist.h"
#include "chip.h"
#include "chipinfo.h"
#include "interrupts.h"
#include "lkrfile.h"
#include "lists.h"
#include "main.h"
#include "metadata.h"
#include "obj.h"
#include "options.h"
#include "qvdebug.h"
#include "registry.h"
#include "shalloc.h"
#include "state.h"
#include "stringcache.h"
#include "sym_table.h"
#include "util.h"
#include "vector.h"
#include "zep18_memory.h"

namespace {

// Handed out by mutable reference through driver_startupFacts, so whatever is stored here shapes
// the next driver_writeStartup call. Its contents count mainly in the final link, since the
// pre-link writes stubs for the stacks and the heap.
driver_startupFacts_t facts;
// Limits message 2086 to one per run, even when the final start-up code is written more than once.
// driver_reset arms it again.
bool heap_announced = false;

// Searches the spaces recorded in facts, not the memory set-up that zep18_findClass serves to the
// link options. With no spaces recorded the answer is null, and the optional parts of the start-up
// code that depend on a class drop out.
const lists_class_t *find_class(const char *name)
{
    return facts.spaces ? lists_findClassInSpaces(facts.spaces, name) : nullptr;
}

// A missing class counts as one without free space, so callers need no separate null test.
bool has_free(const char *name)
{
    const lists_class_t *c = find_class(name);
    return c && lists_classFreeSize(c) > 0;
}

// Written in this order. Declaring the psects with their flags here lets later code select
// smallconst, reset_vec or init by bare name. Order matters near the end: the intlevel labels
// belong to text because that is the psect selected just before them, so a psect line put in
// between would move them.
const char *const runtime_psects[] = {
    "\tpsect\tconst,class=CONST,delta=1,reloc=2,noexec\n",
    "\tpsect\tsmallconst,class=SMALLCONST,delta=1,reloc=2,noexec\n",
    "\tpsect\tmediumconst,class=MEDIUMCONST,delta=1,reloc=2,noexec\n",
    "\tpsect\trbss,class=COMRAM,space=1,noexec\n",
    "\tpsect\tbss,class=RAM,space=1,noexec\n",
    "\tpsect\trdata,class=COMRAM,space=1,noexec\n",
    "\tpsect\tirdata,class=CODE,space=0,reloc=2,noexec\n",
    "\tpsect\tbss,class=RAM,space=1,noexec\n",
    "\tpsect\tdata,class=RAM,space=1,noexec\n",
    "\tpsect\tidata,class=CODE,space=0,reloc=2,noexec\n",
    "\tpsect\tnvrram,class=COMRAM,space=1,noexec\n",
    "\tpsect\tnvbit,class=COMRAM,bit,space=1,noexec\n",
    "\tpsect\ttemp,ovrld,class=COMRAM,space=1,noexec\n",
    "\tpsect\tstruct,ovrld,class=COMRAM,space=1,noexec\n",
    "\tpsect\trbit,class=COMRAM,bit,space=1,noexec\n",
    "\tpsect\tbigbss,class=BIGRAM,space=1,noexec\n",
    "\tpsect\tbigdata,class=BIGRAM,space=1,noexec\n",
    "\tpsect\tibigdata,class=CODE,space=0,reloc=2,noexec\n",
    "\tpsect\tfarbss,class=FARRAM,space=0,reloc=2,delta=1,noexec\n",
    "\tpsect\tnvFARRAM,class=FARRAM,space=0,reloc=2,delta=1,noexec\n",
    "\tpsect\tfardata,class=FARRAM,space=0,reloc=2,delta=1,noexec\n",
    "\tpsect\tifardata,class=CODE,space=0,reloc=2,delta=1,noexec\n",
    "\n",
    "\tpsect\treset_vec,class=CODE,delta=1,reloc=2\n",
    "\tpsect\tpowerup,class=CODE,delta=1,reloc=2\n",
    "\tpsect\tinit,class=CODE,delta=1,reloc=2\n",
    "\tpsect\ttext,class=CODE,delta=1,reloc=2\n",
    "GLOBAL\tintlevel0,intlevel1,intlevel2\n",
    "intlevel0:\n",
    "intlevel1:\n",
    "intlevel2:\n",
    "GLOBAL\tintlevel3\n",
    "intlevel3:\n",
    "\tpsect\tclrtext,class=CODE,delta=1,reloc=2\n",
    "\n",
};

// Used for devices without a vector table. A device with one gets just intsave_regs, from a
// separate line in driver_writeStartup.
const char *const interrupt_psects[] = {
    "\tpsect\tintcode,class=CODE,delta=1,reloc=2\n",      "\tpsect\tsivt_hi,class=CODE,delta=1,reloc=2\n",
    "\tpsect\tintcode_body,class=CODE,delta=1,reloc=2\n", "\tpsect\tintcodelo,class=CODE,delta=1,reloc=2\n",
    "\tpsect\tsivt_lo,class=CODE,delta=1,reloc=2\n",      "\tpsect\tintret,class=CODE,delta=1,reloc=2\n",
    "\tpsect\tintentry,class=CODE,delta=1,reloc=2\n",     "\tpsect\tintsave_regs,class=BIGRAM,space=1\n",
    "\n",
};

// Defines the stack symbols for a program without stacks, so that references to them still
// resolve. stacklo and stackhi are 0, and the labels share one address because nothing is reserved
// between them. The pre-link uses this too, whatever the facts say.
void stack_stub(FILE *out)
{
    fputs("\n;Initialize the stack pointer (FSR1)\n\tglobal stacklo, stackhi\n\tstacklo\tequ\t0\n\tstackhi\tequ\t0\n\n",
          out);
    fprintf(out,
            "\n\tpsect\tstack,class=STACK,space=%d,noexec\n\tglobal ___stack_lo, ___stack_hi, ___inthi_stack_lo, "
            "___inthi_stack_hi, ___intlo_stack_lo, ___intlo_stack_hi\n\tglobal ___sp,___inthi_sp,___intlo_sp\n"
            "___sp:\n___inthi_sp:\n___intlo_sp:\n___stack_lo:\n___stack_hi:\n___inthi_stack_lo:\n"
            "___inthi_stack_hi:\n___intlo_stack_lo:\n___intlo_stack_hi:\n",
            2);
}

// Both heap bounds are equated to 0, so code that computes the heap size as high minus low gets
// zero.
void heap_stub(FILE *out)
{
    fprintf(out,
            "\n; No heap to be allocated\n\tpsect\theap,class=HEAP,space=%d,noexec\n\tglobal ___heap_lo\n"
            "\t___heap_lo\tequ\t0\n\tglobal ___heap_hi\n\t___heap_hi\tequ\t0\n\n",
            7);
}

// Lays the three stacks one after the other in psect stack. A level with size 0 gets its stack
// pointer label but no _lo and _hi symbols, and its label shares the address of the next one. With
// sizes main 100, high 0 and low 20, ___sp is at offset 0, ___inthi_sp and ___intlo_sp are both at
// 100, and ___intlo_stack_hi is at 120.
void stacks(FILE *out)
{
    fprintf(out, "\n;Initialize the stack pointer (FSR1)\n\tglobal stacklo, stackhi\n\tstacklo\tequ\t0%Xh\n"
                 "\tstackhi\tequ\t0%Xh\n\n",
            facts.stackLo, facts.stackHi);
    fprintf(out, "\n\tpsect\tstack,class=STACK,space=%d,noexec\n\tglobal ___sp,___inthi_sp,___intlo_sp\n", 2);
    struct level_t {
        int index;
        const char *label, *prefix, *name, *none;
    };
    // The rows give the output order main, high, low, while the index column picks the entry in
    // stackSize and stackAuto, where low is 1 and high is 2. Reordering the rows moves the stacks
    // in memory; changing an index gives a level another level's size.
    static const level_t levels[] = {
        {0, "___sp", "___stack", "main", "; No data stack was needed for the main function\n\n"},
        {2, "___inthi_sp", "___inthi_stack", "high priority",
         "; No data stack was needed for the high interrupt function\n\n"},
        {1, "___intlo_sp", "___intlo_stack", "low priority",
         "; No data stack was needed for the low interrupt function\n\n"},
    };
    for (const level_t &l : levels) {
        fprintf(out, "%s:\n", l.label);
        const uint32_t size = facts.stackSize[l.index];
        if (size > 0) {
            if (facts.stackAuto[l.index])
                alert_noloc(2087, l.name);
            fprintf(out, "\tglobal %s_lo\n\t%s_lo:\n", l.prefix, l.prefix);
            fprintf(out, "\tds %d\n\n", static_cast<int>(size));
            fprintf(out, "\tglobal %s_hi\n\t%s_hi:\n", l.prefix, l.prefix);
        } else {
            fputs(l.none, out);
        }
    }
}

} // namespace

driver_startupFacts_t &driver_startupFacts()
{
    return facts;
}

// Clears the record, the link stage and the hook caches together, so that a later run in the same
// process does not start with the previous program's stacks, final link stage or library path.
void driver_reset()
{
    facts = driver_startupFacts_t{};
    heap_announced = false;
    driver_linkReset();
    driver_hooksReset();
}

// Loads an FSR with a symbol's address. When errata bit 0x4 is set, lfsr is replaced by two
// byte-wise loads through W, so the caller must not keep a value in W across this code. The same
// bit withholds -MLFSROK in driver_codegenOptions and takes part in choosing the library name.
void driver_loadFsr(FILE *out, int fsr, const char *symbol)
{
    DB_ASSERT(symbol && *symbol);
    if (ov.errata & 0x4) {
        fprintf(out, "\tmovlw\tlow(%s)\n", symbol);
        fprintf(out, "\tmovwf\tfsr%dl\n", fsr);
        fprintf(out, "\tmovlw\thigh(%s)\n", symbol);
        fprintf(out, "\tmovwf\tfsr%dh\n", fsr);
    } else {
        fprintf(out, "\tlfsr\t%d,%s\n", fsr, symbol);
    }
}

namespace {

// The final link of a C program on a device without a vector table puts
// cinit right after init when start_initialization opens it: the
// start-up code runs on into it instead of jumping there.
bool cinit_follows(bool prelink)
{
    // This answer is used twice and must be the same both times: driver_writeStartup leaves out
    // the jump to start_initialization when it is true, and driver_linkOptions then puts cinit
    // behind init. If the two disagreed, execution would run from init into whatever psect came
    // next.
    return !prelink && facts.cinitAtStart && co.device && !chip_supportsHIVT(co.device) &&
           (cf.f_runtime & RT_CLINK) && !(cf.f_runtime & RT_NO_STARTUP);
}

} // namespace

// Writes the start-up module from top to bottom: symbol and psect declarations, the reset vector,
// stack and heap, then the start label in psect init. A device must be selected. For the final
// link the facts record has to be filled beforehand; the pre-link gets stubs instead of real
// stacks and heap.
void driver_writeStartup(FILE *out, bool prelink)
{
    const chip_info_t *ci = co.device;
    DB_ASSERT(ci != nullptr);
    const bool hivt = chip_supportsHIVT(ci);
    fprintf(out, "\tprocessor\t%s\n", ci->c_name);
    // The processor directive takes the device's own name, but the include file is named after the
    // alias when there is one, in lower case.
    const char *base = ci->c_alias ? ci->c_alias : ci->c_name;
    const char *proc = reg_mkpath(REG_INCLUDE, "proc");
    const char *inc = strcache_path_join(proc ? proc : "proc", strcache_lower(base));
    fprintf(out, "\tinclude \"%s.cgen.inc\"\n\n", inc);
    if (chip_hasExtMem(ci))
        fprintf(out, "GLOBAL ___extmem_base\n___extmem_base EQU %lu\n\n", static_cast<unsigned long>(ci->c_extmem.lo));
    if (ov.runtime & 0x100)
        fputs("\tGLOBAL\t_HAS_FUNCTIONLEVELPROF_\n\t_HAS_FUNCTIONLEVELPROF_\tequ\t1\n", out);
    // The psect holds nothing but a label here. Its address comes from the -pchecksum option that
    // driver_linkOptions builds from ov.ck.destination.
    if (!ov.checksum.empty())
        fprintf(out, "\tPSECT\tchecksum,class=CODE,space=%d,noexec\n\tGLOBAL\t__checksum0\n__checksum0:\n\n", 0);
    if (!ov.serial.empty())
        fprintf(out, "\tPSECT\tserial,class=CODE,space=%d,noexec\n\tGLOBAL\t__serial0\n__serial0:\n\n", 0);
    fputs("\tGLOBAL\t_main,start\n\tFNROOT\t_main\n\n\tzep18cxx\tequ\t1\n\n", out);
    if (chip_isJPart(ci))
        fputs("\tpsect\tjflash_buffer,class=CODE,space=0,noexec\n", out);
    for (const char *line : runtime_psects)
        fputs(line, out);
    fprintf(out, "\tpsect\tconfig,class=CONFIG,delta=1,space=%d,noexec\n\tpsect\tidloc,class=IDLOC,delta=1,space=%d,noexec\n",
            4, 5);
    if (!hivt)
        for (const char *line : interrupt_psects)
            fputs(line, out);
    else
        // The link options place the save area on every device; a program
        // without one (assembly only) must still link.
        fputs("\tpsect\tintsave_regs,class=BIGRAM,space=1\n\n", out);
    if (facts.spaces && find_class("EEDATA"))
        fputs("\tpsect\teeprom_data,class=EEDATA,delta=1,noexec\n", out);
    // The label marks the start of the psect and is written when the class still has room.
    // driver_linkOptions likewise places smallconst and mediumconst only if their class has a free
    // top.
    if (has_free("SMALLCONST"))
        fputs("\tpsect\tsmallconst\n\tGLOBAL\t__smallconst\n__smallconst:\n", out);
    if (has_free("MEDIUMCONST"))
        fputs("\tpsect\tmediumconst\n\tGLOBAL\t__mediumconst\n__mediumconst:\n", out);
    // In the data space like every other psect of class RAM: the linker
    // rejects a class whose psects name two spaces.
    fputs("\tPSECT\tramtop,class=RAM,space=1,noexec\n\tGLOBAL\t__S1\t\t\t; top of RAM usage\n\tGLOBAL\t__ramtop\n"
          "\tGLOBAL\t__LRAM,__HRAM\n__ramtop:\n\n",
          out);

    // From here on the lines are executed code in psect reset_vec, so their order is the order of
    // execution after a reset.
    fputs("\tpsect\treset_vec\nreset_vec:\n", out);
    // Either condition gives one nop, not two, and it has to stand first so that it occupies the
    // reset address ahead of any goto.
    if (ov.debugger != 1)
        fputs("\tnop\t; NOP inserted due to debugger requirements\n\n", out);
    else if (ov.errata & 0x10)
        fputs("\tnop\t; NOP for reset vector (precedes GOTO instruction)\n", out);
    // The pre-link is treated as having no interrupt routines whatever the mask says, in step with
    // interrupt_placements, which handles a pre-link and a zero mask alike.
    const bool noInterrupts = prelink || facts.interruptMask == 0;
    if (facts.powerupSize) {
        fputs("\tglobal powerup\n\n; Power-up routine detected. Jumping to powerup - assumes powerup will jump back "
              "to start\n",
              out);
        fputs("\tgoto\tpowerup\n", out);
    } else {
        fputs("\t; No powerup routine\n", out);
        // Without vectors to jump over, the reset vector runs on into start.
        const bool fallThrough = !hivt && noInterrupts && ov.undefints == 1 && !(ov.runtime & 0x40000);
        if (!fallThrough)
            fputs("\tglobal start\n\n; jump to start\n\tgoto start\n", out);
    }
    if (!hivt && noInterrupts)
        fputs("\t; No interrupt routines\n", out);
    const lists_class_t *comram = find_class("COMRAM");
    // The class top is the last address in it, so the symbol is one past the end: a COMRAM ending
    // at 5Fh gives 96. Without the class it is 0.
    fprintf(out, "\tGLOBAL __accesstop\n__accesstop EQU %u\n", comram ? lists_classTop(comram) + 1 : 0u);

    // The pre-link defines the stack and heap symbols as stubs, while the final link uses stubs
    // just for the parts the program does not have. Either way the symbols of both are defined
    // before psect init is selected for start.
    if (prelink) {
        stack_stub(out);
        heap_stub(out);
        fputs("\n\n\tpsect\tinit\nstart:\n", out);
    } else {
        // The stubs come before the real stack and heap parts.
        if (!facts.stacks)
            stack_stub(out);
        if (!facts.heap)
            heap_stub(out);
        if (facts.stacks)
            stacks(out);
        if (facts.heap) {
            if (facts.heapAuto && !heap_announced) {
                heap_announced = true;
                alert_noloc(2086);
            }
            fprintf(out,
                    "\n;Allocate space for the heap\n\tpsect\theap,class=HEAP,space=%d,noexec\n\tglobal ___heap_lo\n"
                    "___heap_lo:\n\tds\t%u\n\tglobal ___heap_hi\n___heap_hi:\n\n",
                    7, facts.heapSize);
        }
        fputs("\n\n\tpsect\tinit\nstart:\n", out);
        // FSR1 starts at ___sp, the bottom of main's stack, which works because stacks() writes
        // main's level first. Without stacks or reentrant code no load is written.
        if (facts.stacks && facts.reentrant)
            driver_loadFsr(out, 1, "___sp");
    }
    fputs("\tglobal start_initialization\n", out);
    // Without the jump, init ends here and execution continues in cinit, which the link options
    // have placed right behind it.
    if (!cinit_follows(prelink))
        fputs("\tgoto start_initialization\t;jump to C runtime clear & initialization\n", out);
}

// --- link options -------------------------------------------------------------

namespace {

// C sources, p1 files and p1 libraries count. A program of assembly or object input alone does
// not.
bool has_c_program()
{
    return !co.csrc.empty() || !co.p1files.empty() || !co.p1libs.empty();
}

// Tests cf.f_runtime with the RT_ flags. driver_writeStartup also tests bits of ov.runtime, which
// is a different word.
bool runtime(uint32_t bit)
{
    return (cf.f_runtime & bit) != 0;
}

// The pre-link chains cinit after init as the final link may: cinit holds
// main and the functions after it, and placed by its class it needs one
// free range as long as itself, which a nearly full device may not have
// once the small const page splits the code space. Its start-up code keeps
// the jump, so the final link may still place cinit apart.
bool cinit_chained(bool prelink)
{
    // The final link has to use the same test as the start-up writer, which drops its jump on that
    // answer.
    if (!prelink)
        return cinit_follows(false);
    // Unlike the final link, this does not wait for facts.cinitAtStart, but it asks for a C
    // program. Chaining here is harmless to control flow because the pre-link's start-up code
    // still jumps to start_initialization.
    return co.device && !chip_supportsHIVT(co.device) && (cf.f_runtime & RT_CLINK) &&
           !(cf.f_runtime & RT_NO_STARTUP) && has_c_program();
}

// Total size of the pre-link's psects whose names begin "nvram" or "nvbit".
uint32_t persistent_size()
{
    uint32_t total = 0;
    // The filter restricts what symt_next returns and stays in force until replaced, so it is
    // cleared after the loop. Otherwise later walks of the symbol table would see only these
    // names.
    symt_setFilter([](const char *name) {
        return strncmp(name, "__Lnvram", 8) == 0 || strncmp(name, "__Lnvbit", 8) == 0 ? 1 : 0;
    });
    symt_next(0);
    while (const char *name = symt_next(1))
        total += symt_psectSize(name + 3);
    symt_setFilter(nullptr);
    return total;
}

// The interrupt psects' placements behind the reset vector.
void interrupt_placements(std::string &o, uint32_t m, bool prelink, bool u, uint32_t offset)
{
    // The two interrupt entry points lie 8 and 24 bytes behind the code offset: 8h and 18h for
    // offset 0, 808h and 818h for offset 800h.
    const uint32_t h = offset + 8, l = offset + 24;
    auto add = [&o](const char *fmt, uint32_t v) {
        char buf[64];
        snprintf(buf, sizeof buf, fmt, v);
        o += buf;
    };
    // Without interrupt code, u decides whether the psects simply follow the reset code or keep
    // the entry addresses. With offset 0 and u false the text is
    // ",intcode=8h,sivt_hi,intcodelo=18h,sivt_lo". An entry without an address follows the one
    // before it in the chain.
    if (prelink || m == 0) {
        if (u) {
            o += ",intcode,sivt_hi,intcodelo,sivt_lo";
        } else {
            add(",intcode=%xh,sivt_hi", h);
            add(",intcodelo=%xh,sivt_lo", l);
        }
        return;
    }
    // The mask picks which psects take the fixed entry addresses, and in some cases u frees an
    // entry from its address. Mask 1 with offset 0 gives ",intcode=8h,intcodelo=18h", or
    // ",intcode,intcodelo=18h" with u. Masks 3, 9, 18 and 24 ignore u. A new combination of bits
    // needs its own case, since the default adds no placement.
    switch (m) {
    case 1:
        if (u)
            o += ",intcode";
        else
            add(",intcode=%xh", h);
        add(",intcodelo=%xh", l);
        break;
    case 2:
        add(",intcode=%xh", h);
        if (u)
            o += ",intcodelo";
        else
            add(",intcodelo=%xh", l);
        break;
    case 3:
    case 9:
        add(",intcode=%xh", h);
        add(",intcodelo=%xh", l);
        break;
    case 8:
        if (u) {
            add(",sivt_hi=0%xh", h);
        } else {
            add(",intcode=%xh", h);
            add(",intcodelo=%xh,sivt_hi", l);
        }
        break;
    case 16:
        if (!u)
            add(",intcode=%xh", h);
        add(",sivt_lo=0%xh", l);
        break;
    case 18:
    case 24:
        add(",intcode=%xh", h);
        add(",sivt_lo=0%xh", l);
        break;
    default:
        DB_ASSERT(!"interrupt code mask");
        break;
    }
}

// False while pre-link options are built. driver_finalLinkOptions sets it, and it stays set until
// driver_linkReset.
bool final_stage = false;

} // namespace

namespace {

// The class of the stacks or of the heap: the memory set-up's, else the
// one of the summary's own space.
lists_class_t *stack_heap_class(const char *space, const char *name)
{
    if (lists_class_t *c = zep18_findClass(name))
        return c;
    return lists_findClass(zep18_space(space), name);
}

} // namespace

// The pre-link takes the functions with fixed addresses from the metadata and stops there. The
// final link first places the stacks and the heap in the ranges found by shalloc, then, for C
// programs, places fixed-address functions from the symbol table.
void driver_stackHeapLinkOptions(arglist_t *list, bool prelink)
{
    // The start-up code allocates the stacks and the heap of any program,
    // so their placement does not wait for C; the rest follows C code.
    if (!has_c_program() && !(!prelink && co.device && !runtime(RT_NO_STARTUP)))
        return;
    if (prelink) {
        md_metadata_t *md = main_metadata();
        for (uint32_t i = 0; md && i < md_countSymbols(md); i++) {
            const md_symbol_t *s = md_getSymbolAt(md, i);
            // Flag 2 selects the symbols to be placed at their own address. A symbol _f at 1000h
            // gives "-p_f_text=1000h", which names that function's own psect.
            if (s && (md_getSymbolFlags(s) & 2) && s->lexname)
                util_addLinkerOptionf(list, "-p%s_text=%llXh", s->lexname,
                                      static_cast<unsigned long long>(s->address));
        }
        return;
    }
    if (shalloc_stacksUsed()) {
        const shalloc_range_t r = shalloc_stackRange(0);
        // The class record is changed along with the -A option so that both describe the same
        // memory. The old ranges are cleared first, or the new one would merely be added to them.
        // If no class record is found, the linker options are still written.
        if (lists_class_t *c = stack_heap_class("stack", "STACK")) {
            lists_clearClassRanges(c);
            lists_addClassRange(c, LISTS_RANGES, r.lo, r.hi, 0);
        }
        util_addLinkerOptionf(list, "-ASTACK=0%Xh-0%Xh", r.lo, r.hi);
        util_addLinkerOption(list, "-pstack=STACK");
    }
    if (shalloc_heapUsed()) {
        const shalloc_range_t r = shalloc_heapRange(1);
        if (lists_class_t *c = stack_heap_class("heap", "HEAP")) {
            lists_clearClassRanges(c);
            lists_addClassRange(c, LISTS_RANGES, r.lo, r.hi, 0);
        }
        util_addLinkerOptionf(list, "-AHEAP=0%Xh-0%Xh", r.lo, r.hi);
        util_addLinkerOption(list, "-pheap=HEAP");
    }
    if (!has_c_program())
        return;
    // Accepts names ending in "__absaddr". The last underscore begins the suffix "_absaddr", and
    // the character before it must be an underscore too; u > name is tested first so that u[-1]
    // stays inside the string.
    symt_setFilter([](const char *name) {
        const char *u = strrchr(name, '_');
        return u && strcmp(u, "_absaddr") == 0 && u > name && u[-1] == '_' ? 1 : 0;
    });
    symt_next(0);
    while (const char *name = symt_next(1)) {
        const std::string base(name, strlen(name) - strlen("_absaddr"));
        util_addLinkerOptionf(list, "-p%s_text=%Xh", base.c_str(), symt_value(name));
    }
    symt_setFilter(nullptr);
}

// Serves both links, with final_stage telling them apart. Configuration, ID location and EEPROM
// options come first because they also apply without the C link; the psects of the C start-up code
// are placed after the early return.
void driver_linkOptions(arglist_t *list)
{
    const chip_info_t *ci = co.device;
    const bool pragmaDriver = ov.pragmaconfig == 1;
    util_addClassOptions(zep18_space("config"), list);
    if (pragmaDriver)
        util_addLinkerOption(list, "-pconfig=CONFIG");
    if (const lists_space_t *idloc = zep18_space("idloc")) {
        util_addClassOptions(idloc, list);
        if (pragmaDriver)
            util_addLinkerOption(list, "-pidloc=IDLOC");
    }
    if (zep18_space("eedata")) {
        const char *text = lists_classOptionText(zep18_findClass("EEDATA"), "-A", "EEDATA");
        if (*text)
            util_addLinkerOption(list, text);
        if (runtime(RT_CLINK))
            util_addLinkerOption(list, "-peeprom_data=EEDATA");
    }
    // The assembler-only link places a program's reset psect as the C
    // links do; where no input has one, a -P option would name no psect.
    if (!runtime(RT_CLINK) && ci && prelink_objectHasPsect("reset_vec"))
        util_addLinkerOptionf(list, "-preset_vec=0%Xh", driver_codeOffsetValue());
    if (!runtime(RT_CLINK) || !ci)
        return;
    const uint32_t offset = driver_codeOffsetValue();
    // With a vector table there are no interrupt psects to fit behind the reset vector, so powerup
    // and init are placed through class CODE instead of by the chain.
    if (chip_supportsHIVT(ci)) {
        util_addLinkerOptionf(list, "-preset_vec=0%Xh", offset);
        util_addLinkerOption(list, "-ppowerup=CODE,init");
    } else {
        // The chain must be a single option, because a psect without an address takes its place
        // from the one listed before it. For offset 0, no interrupts, undefints 1 and cinit
        // chained it reads "-preset_vec=00h,intcode,sivt_hi,intcodelo,sivt_lo,powerup,init,cinit".
        char head[48];
        snprintf(head, sizeof head, "-preset_vec=0%Xh", offset);
        std::string o = head;
        interrupt_placements(o, driver_interruptCodeMask(), !final_stage, ov.undefints == 1, offset);
        o += ",powerup,init";
        if (cinit_chained(!final_stage))
            o += ",cinit";
        util_addLinkerOption(list, o.c_str());
    }
    // Rounds up to a multiple of 256: F60h becomes 1000h, and 1000h stays as it is.
    const uint32_t top = (chip_getRamTop(ci) + 255) & ~0xFFu;
    util_addLinkerOptionf(list, "-pramtop=0%Xh", top);
    if (const lists_class_t *c = zep18_findClass("SMALLCONST"); c && lists_classFreeTop(c))
        util_addLinkerOption(list, "-psmallconst=SMALLCONST");
    if (const lists_class_t *c = zep18_findClass("MEDIUMCONST"); c && lists_classFreeTop(c))
        util_addLinkerOption(list, "-pmediumconst=MEDIUMCONST");
    util_addLinkerOption(list, "-pconst=CONST");
    const lists_space_t *code = zep18_space("code");
    // The -p option for farbss, fardata and nvFARRAM below names class FARRAM, so the class is
    // defined here with a dummy range when the code space has none.
    if (!code || !lists_findClass(code, "FARRAM"))
        util_addLinkerOption(list, "-AFARRAM=00h-00h");
    // Addresses the last two erase blocks when the flash ends 8 bytes above c_romtop. With a
    // c_romtop of 1FFF7h and blocks of 400h bytes, 1FFF7h + 9 is 20000h, less 800h gives 1F800h.
    if (chip_isJPart(ci))
        util_addLinkerOptionf(list, "-pjflash_buffer=0%Xh", ci->c_romtop + 9 - 2 * ci->c_flash_erase);
    util_addLinkerOption(list, "-prdata=COMRAM,nvrram=COMRAM,nvbit=COMRAM,rbss=COMRAM,rbit=COMRAM");
    util_addLinkerOption(list, "-pfarbss=FARRAM,fardata=FARRAM,nvFARRAM=FARRAM");
    util_addLinkerOption(list, "-pintsave_regs=BIGRAM,bigbss=BIGRAM,bigdata=BIGRAM");
    // Number of RAM banks the bank register can select: 4 bits give 16. The remainder keeps the
    // shift below 32, as a shift by the full width of the type is undefined.
    const uint32_t banks = 1u << (ci->c_bsrbits % 32);
    if (symt_exists("__Odata")) {
        const int32_t v = static_cast<int32_t>(symt_value("__Odata"));
        // The sign is tested first, because a negative value turned unsigned would be a huge bank
        // number. With 16 banks, 0 to 15 is accepted; outside that range data gets no -p option
        // here.
        if (v >= 0 && static_cast<uint32_t>(v) <= banks - 1)
            util_addLinkerOptionf(list, "-pdata=BANK%u", static_cast<uint32_t>(v));
    }
    util_addLinkerOption(list, "-pbss=RAM");
    util_addLinkerOption(list, "-pidata=CODE,irdata=CODE,ibigdata=CODE,ifardata=CODE");
    if (!ov.ck.text.empty())
        util_addLinkerOptionf(list, "-pchecksum=0%Xh", ov.ck.destination);
    // The address is the hexadecimal number behind the '@': a text ending in "@1F00" gives
    // "-pserial=01F00h". Without an '@' the psect is left unplaced here.
    if (const char *at = strchr(ov.serial.c_str(), '@'))
        util_addLinkerOptionf(list, "-pserial=0%lXh", strtoul(at + 1, nullptr, 16));
    // In the K18 modes a symbol "k18abssec_x" carries the address of section x. The prefix is 10
    // characters long, and sections without a psect are skipped so that no option names a missing
    // one.
    if (final_stage && (ov.ccmode == CC_K18 || ov.ccmode == CC_K18E)) {
        symt_setFilter([](const char *name) { return strncmp(name, "k18abssec_", 10) == 0 ? 1 : 0; });
        symt_next(0);
        while (const char *name = symt_next(1))
            if (symt_hasPsect(name + 10))
                util_addLinkerOptionf(list, "-p%s=0%Xh", name + 10, symt_value(name));
        symt_setFilter(nullptr);
    }
}

// The stage has to be switched before driver_linkOptions runs, since the interrupt placements and
// the position of cinit depend on it. The parts after that call exist in the final link alone.
void driver_finalLinkOptions(arglist_t *list)
{
    final_stage = true;
    driver_setFinalLink(true);
    driver_linkOptions(list);
    if (!runtime(RT_CLINK) || !co.device)
        return;
    if ((ov.errata & 0x2000) && persistent_size() > 0)
        alert_noloc(1232);
    for (const lkr_script_t *script : co.lkrModels) {
        for (uint32_t i = 0; script && script->sections && i < vec_size(script->sections); i++) {
            auto *sec = static_cast<const lkr_section_t *>(vec_elementAt(script->sections, i));
            const char *region = zep18_sectionRegion(sec->name);
            // A section of the linker script is placed when it has a known region and the program
            // really contains a psect of that name; other sections are passed over.
            if (region && symt_hasPsect(sec->name))
                arglist_addf(list, "-p%s=%s", sec->name, region);
        }
        break; // the first script only
    }
    const uint32_t banks = 1u << (co.device->c_bsrbits % 32);
    // Parameters live in a numbered bank unless ___rparam_used is present and nonzero. Bank 2
    // gives "-pparam2=BANK2", while the other case places rparam in COMRAM.
    if (!symt_exists("___rparam_used") || symt_value("___rparam_used") == 0) {
        const uint32_t bank = symt_value("___param_bank");
        DB_ASSERT(bank < banks);
        arglist_addf(list, "-pparam%u=BANK%u", bank, bank);
    } else {
        arglist_add(list, "-prparam=COMRAM");
    }
}

// Without this, the pre-link of a later run would be given the placements of a final link.
void driver_linkReset()
{
    final_stage = false;
}

// --- target hooks ---------------------------------------------------------------

namespace {

bool k18_mode()
{
    return ov.ccmode == CC_K18 || ov.ccmode == CC_K18E;
}

bool vornisk_debugger()
{
    return ov.debugger == 0x200 || ov.debugger == 0x400;
}

// An unknown device or architecture name counts as not plain, so the caller needs no null checks.
bool plain_zep18(const chip_info_t *ci)
{
    return ci && ci->c_arch && ci->c_arch->name && strcmp(ci->c_arch->name, "ZEP18") == 0;
}

// Cached result of driver_plibPath. Empty means not looked up yet, or that no path could be
// formed.
std::string plib_path;
// Set by driver_readMetadataFlags and read by phase 1 of driver_extraSources, so the metadata has
// to be read between reset and that phase.
bool setjmp_used = false;

} // namespace

// Unless f_std is 2, the metadata attribute or OPT_LOCAL forces dbl to 2 and flt to 1, that is
// 4-byte doubles and 3-byte floats. Code here that depends on these widths calls this first, so
// macros, code generator and library names agree in whatever order they are built. Repeated calls
// change nothing more.
void driver_fpOverride()
{
    if (cf.f_std == 2)
        return;
    if (md_getAttribute(main_metadata(), "any_minzor___") || (ov.opt & OPT_LOCAL)) {
        ov.dbl = 2;
        ov.flt = 1;
    }
}

// Adds nothing without a device. Pass 1 also gets the -S type sizes, which use the same fsize and
// dsize as the __SIZEOF_ macros, so the two must be changed together.
void driver_predefinedMacros(arglist_t *list, int pass)
{
    const chip_info_t *ci = co.device;
    if (!ci)
        return;
    auto num = [](uint64_t v) { return strcache_printf("%llu", static_cast<unsigned long long>(v)); };
    for (const char *name : {static_cast<const char *>(ci->c_name), static_cast<const char *>(ci->c_alias)}) {
        if (!name || !*name)
            continue;
        arglist_addMacro(list, strcache_printf("__%s", name), nullptr);
        arglist_addMacro(list, strcache_printf("__%s__", name), nullptr);
        arglist_addMacro(list, strcache_printf("_%s", name), nullptr);
    }
    // The range includes both ends, hence the + 1. Both ends at zero mean that the device has no
    // external memory, and the macro stays undefined.
    if (ci->c_extmem.lo || ci->c_extmem.hi)
        arglist_addMacro(list, "__EXTMEM", num(ci->c_extmem.hi - ci->c_extmem.lo + 1));
    driver_fpOverride();
    const bool c99 = cf.f_std == 2;
    const int fsize = ov.flt == 2 ? 4 : 3, dsize = ov.dbl == 2 ? 4 : 3;
    if (pass == 1) {
        arglist_add(list, "-SP3,3,3,3,3,3,3");
        arglist_addf(list, "-S1,2,2,3,4,%d,%d", fsize, dsize);
    }
    if (runtime(RT_CMACROS)) {
        arglist_addMacro(list, "__QV", nullptr);
        arglist_addMacro(list, "__QV8", nullptr);
        arglist_addMacro(list, "_HAS_INT24", nullptr);
        static const char *const sizes[] = {"__SIZEOF_CHAR__", "__SIZEOF_SHORT__", "__SIZEOF_INT__",
                                            "__SIZEOF_SHORT_LONG__", "__SIZEOF__INT24__", "__SIZEOF___INT24__",
                                            "__SIZEOF_LONG__", "__SIZEOF_LONG_LONG__", "__SIZEOF_FLOAT__",
                                            "__SIZEOF_DOUBLE__", "__SIZEOF_LONG_DOUBLE__"};
        // These removals have to come before the definitions below; in the other order they would
        // cancel them.
        if (c99)
            for (const char *s : sizes)
                arglist_addf(list, "-U%s", s);
        const struct {
            const char *name;
            int size;
        } defs[] = {{"__SIZEOF_CHAR__", 1},      {"__SIZEOF_SHORT__", 2},       {"__SIZEOF_INT__", 2},
                    {"__SIZEOF_SHORT_LONG__", 3}, {"__SIZEOF_INT24__", 3},       {"__SIZEOF___INT24__", 3},
                    {"__SIZEOF_LONG__", 4},       {"__SIZEOF_LONG_LONG__", c99 ? 8 : 4},
                    {"__SIZEOF_FLOAT__", fsize},  {"__SIZEOF_DOUBLE__", dsize}, {"__SIZEOF_LONG_DOUBLE__", dsize}};
        for (const auto &d : defs)
            arglist_addMacro(list, d.name, num(static_cast<uint64_t>(d.size)));
    }
    arglist_addMacro(list, "_ROMSIZE", num(static_cast<uint64_t>(ci->c_romtop) + 1));
    arglist_addMacro(list, "_RAMSIZE", num(ci->c_ramsize));
    const bool eeprom = ci->c_eeprom.lo || ci->c_eeprom.hi;
    // The end address is inclusive, so F00000h to F000FFh gives 256. A device without EEPROM still
    // gets the macro, with value 0.
    arglist_addMacro(list, "_EEPROMSIZE", num(eeprom ? ci->c_eeprom.hi + 1 - ci->c_eeprom.lo : 0));
    arglist_addMacro(list, "_FLASH_ERASE_SIZE", strcache_printf("%d", static_cast<int>(ci->c_flash_erase)));
    arglist_addMacro(list, "_FLASH_WRITE_SIZE", strcache_printf("%d", static_cast<int>(ci->c_flash_write)));
    const bool access = ci->c_accessram.lo || ci->c_accessram.hi;
    arglist_addMacro(list, "_COMMON_", access ? "1" : "0");
    if (access) {
        // With isa 1 the first 96 bytes are left out of the common area. An access range of 0 to
        // 7Fh then starts at 60h with size 32, while 0 to 5Fh leaves nothing: no address macro and
        // a size of 0.
        const uint32_t a = ci->c_accessram.lo + (ov.isa == 1 ? 96 : 0);
        const uint32_t end = ci->c_accessram.hi;
        if (a < end)
            arglist_addMacro(list, "_COMMON_ADDR_", num(a));
        arglist_addMacro(list, "_COMMON_SIZE_", num(a < end ? end + 1 - a : 0));
    }
    if (ov.errata & 0x1)
        arglist_addMacro(list, "ERRATA_4000_BOUNDARY", nullptr);
    arglist_addMacro(list, "_ERRATA_TYPES", num(ov.errata));
    if (ci->c_family && *ci->c_family)
        arglist_addMacro(list, strcache_printf("_%s_FAMILY_", strcache_upper(ci->c_family)), nullptr);
    if (chip_isJPart(ci))
        arglist_addMacro(list, "__J_PART", nullptr);
    if (ov.isa == 1)
        arglist_addMacro(list, "__EXTENDED18__", "1");
    else
        arglist_addMacro(list, "__TRADITIONAL18__", "1");
    arglist_addMacro(list, "_ZEP18", nullptr);
    if (!k18_mode()) {
        if (runtime(RT_CMACROS)) {
            arglist_addMacro(list, "__ZEPC18__", nullptr);
            arglist_addMacro(list, "_LUC_", nullptr);
        }
        // _ZEP18 is defined for the whole family just above; a device of another architecture gets
        // that name as an additional macro.
        if (!plain_zep18(ci) && ci->c_arch && ci->c_arch->name)
            arglist_addMacro(list, strcache_printf("_%s", ci->c_arch->name), nullptr);
    } else {
        arglist_addMacro(list, "__18CXX", "1");
        arglist_addMacro(list, ov.cp == 1 ? "__SMALL__" : "__LARGE__", "1");
    }
    if (pass == 1 && ov.ccmode == CC_SCD)
        arglist_add(list, "--cmode=scd");
    if (runtime(RT_PLIB)) {
        arglist_addMacro(list, "_PLIB", nullptr);
        const char *dir = reg_instdir(REG_CLIB_INCLUDE);
        arglist_addf(list, c99 ? "-isystem%s" : "-I%s", strcache_path_join(dir ? dir : "", "plib"));
    }
}

void driver_parserOptions(arglist_t *list)
{
    for (const char *o : {"-Gstrings,const", "-M", "-B", "-Y", "-r", "-J"})
        arglist_add(list, o);
    if (vornisk_debugger())
        arglist_add(list, "-RI");
}

// Options for the code generator. The parts that describe memory need a device; the rest is
// written without one.
void driver_codegenOptions(arglist_t *list)
{
    const chip_info_t *ci = co.device;
    if (!(ov.errata & 0x4))
        arglist_add(list, "-MLFSROK");
    driver_fpOverride();
    if (ov.dbl == 2)
        arglist_add(list, "-MIEEE_DBL");
    if (ov.flt == 2)
        arglist_add(list, "-MIEEE_FLT");
    if (ov.opt & OPT_SPEED)
        arglist_add(list, "-MSPEEDOPT");
    else if (ov.opt & OPT_SPACE)
        arglist_add(list, "-MSPACEOPT");
    if (ov.emi & 0x4)
        arglist_add(list, "-MEMI_WORD");
    if (vornisk_debugger())
        arglist_add(list, "-PVORNISK=257");
    // Code pointer size in bytes: 2 when ov.cp is 1, otherwise 3. It matches the -p16 and -p24
    // library names in driver_p1LibraryName, and code and library must use the same size.
    arglist_addf(list, "-Pcp=%u", ov.cp == 1 ? 2u : 3u);
    if (k18_mode())
        for (const lkr_script_t *script : co.lkrModels) {
            for (uint32_t i = 0; script && script->sections && i < vec_size(script->sections); i++) {
                auto *sec = static_cast<const lkr_section_t *>(vec_elementAt(script->sections, i));
                if (const char *region = zep18_sectionRegion(sec->name))
                    arglist_addf(list, "-Psec=%s,%s", sec->name, region);
            }
            // As in driver_finalLinkOptions, the first script alone supplies the sections.
            break;
        }
    arglist_addf(list, "-Perrata=0x%X", ov.errata);
    if (ci) {
        // The top is rounded up to a full 256 bytes and then lowered to the last address, so F60h
        // gives FFFh. Class ABS1 can raise the limit if it reaches higher.
        const uint32_t ramTop = ((chip_getRamTop(ci) + 255) & ~0xFFu) - 1;
        const lists_class_t *abs1 = zep18_findClass("ABS1");
        arglist_addf(list, "-Pramsize=0x%X", std::max(ramTop, abs1 ? lists_classTop(abs1) : 0u));
        // Takes the highest address among the three classes; a class that does not exist is
        // skipped, and with none of them the value is 0.
        uint32_t rom = 0;
        for (const char *name : {"CODE", "CONST", "FARRAM"})
            if (const lists_class_t *c = zep18_findClass(name))
                rom = std::max(rom, lists_classTop(c));
        arglist_addf(list, "-Promsize=0x%X", rom);
    }
    if (ov.ptr)
        arglist_add(list, "-Pptr");
}

void driver_assemblerOptions(arglist_t *list)
{
    if (co.device)
        arglist_addf(list, "-mcpu=%s", co.device->c_name);
    arglist_addf(list, "--errata=%u", ov.errata);
    // Bit 0x1 governs the --opt options, but -no_pa below depends on OPT_SPEED alone.
    if (ov.opt & 0x1) {
        if (ov.opt & OPT_SPEED)
            arglist_add(list, "--opt=speed");
        else if (ov.opt & OPT_SPACE)
            arglist_add(list, "--opt=space");
    }
    if (ov.opt & OPT_SPEED)
        arglist_add(list, "-no_pa");
    if (ov.isa == 1)
        arglist_add(list, "--xinst");
    arglist_add(list, "--xident");
}

void driver_hexOptions(arglist_t *list)
{
    const chip_info_t *ci = co.device;
    if (!ci)
        return;
    // Upper end for the searches and the fill. The free top of CODE replaces it only when it
    // exceeds c_romtop + 1: with a c_romtop of 7FFFh, a free top of 8000h leaves the end at 7FFFh.
    uint32_t e = ci->c_romtop;
    if (const lists_class_t *code = zep18_findClass("CODE")) {
        const uint32_t top = lists_classFreeTop(code);
        if (top > ci->c_romtop + 1)
            e = top;
    }
    if (ov.errata & 0x20)
        arglist_addf(list, "-find=010F@0-0x%X/2wtMOVLB#15", e);
    if (ov.errata & 0x80000)
        arglist_addf(list, "-find=013F@0-0x%X/2wtMOVLB#63", e);
    if (runtime(RT_DOWNLOAD))
        arglist_addf(list, "-FILL=0xFF@0:0x%X,data", e);
    if (chip_isJPart(ci))
        arglist_addf(list, "-break=%X", ci->c_romtop + 1);
    else
        arglist_add(list, "-break=300000");
}

void driver_debugFormatOptions(arglist_t *list, uint32_t format)
{
    if (format == 0x1000)
        arglist_add(list, "-k");
    else if (format == 0x4000)
        arglist_add(list, "--dwarf-addr-size=3");
}

// The result is cached and the pointer refers to that string, so it must not be kept beyond
// driver_hooksReset. Returns null when no device is selected and nothing is cached.
const char *driver_plibPath()
{
    if (!plib_path.empty())
        return plib_path.c_str();
    const chip_info_t *ci = co.device;
    if (!ci)
        return nullptr;
    const char *name = strcache_lower(ci->c_alias && *ci->c_alias ? ci->c_alias : ci->c_name);
    const char *mode = k18_mode() ? "k18" : "ovc";
    const char *lpp = reg_mkpath(REG_LIB, strcache_printf("zep18-plib-%s-%s.lpp", mode, name));
    const char *a = reg_mkpath(REG_LIB, strcache_printf("zep18-plib-%s-%s.a", mode, name));
    // An existing .lpp is preferred, then an existing .a. If neither exists, the .lpp path is
    // returned all the same, so a non-empty result does not prove that the file is there.
    plib_path = lpp && osd_exists(lpp) ? lpp : a && osd_exists(a) ? a : lpp ? lpp : "";
    return plib_path.c_str();
}

std::vector<std::string> driver_p1Libraries()
{
    std::vector<std::string> out;
    if (runtime(RT_PLIB))
        if (const char *p = driver_plibPath(); p && *p)
            out.push_back(p);
    return out;
}

namespace {

// Encodes the errata and the double width in the name. The digit is 4 with both errata bits, 0
// with 0x4 alone, 6 with 0x1 alone and 2 with neither, so no errata and 4-byte doubles give
// "zep82ld". It reads ov.dbl directly, so callers run driver_fpOverride first.
std::string library_prefix()
{
    const bool lfsr = ov.errata & 0x4, b4000 = ov.errata & 0x1;
    const char digit = lfsr && b4000 ? '4' : lfsr ? '0' : b4000 ? '6' : '2';
    std::string p = "zep8";
    p += digit;
    p += 'l';
    p += ov.dbl == 2 ? 'd' : '-';
    return p;
}

} // namespace

// The two named libraries carry mode, widths and optimization in a suffix; other names get the
// common prefix. With 3-byte floats and doubles and no OPT_SPEED, "zep18-stdlib" becomes
// "zep18-stdlib-ovc-d24-f24-sz" outside the K18 modes. A null base counts as empty.
std::string driver_p1LibraryName(const char *base)
{
    driver_fpOverride();
    const std::string b = base ? base : "";
    if (b != "zep18-stdlib" && b != "zep18-intlib")
        return library_prefix() + b;
    std::string name = b;
    if (!k18_mode()) {
        name += "-ovc";
        name += ov.dbl == 2 ? "-d32" : "-d24";
        name += ov.flt == 2 ? "-f32" : "-f24";
    } else {
        name += "-k18";
        name += ov.cp == 1 ? "-p16" : "-p24";
    }
    name += (ov.opt & OPT_SPEED) ? "-sp" : "-sz";
    return name;
}

std::string driver_libraryName(const char *base)
{
    driver_fpOverride();
    return library_prefix() + (base ? base : "");
}

// Phase 0 picks profiling or debugger support, with profiling taking precedence, and sets
// ov.preasm as a side effect. Phase 1 adds the setjmp source if the metadata asked for it and a C
// library is in use.
std::vector<std::string> driver_extraSources(int phase)
{
    std::vector<std::string> names;
    if (phase == 0) {
        if (runtime(RT_FLP)) {
            ov.preasm = 1;
            names = {"zep18/profile/__flp_zep18_data.c", "zep18/profile/__flp_zep18_send_entry.as",
                     "zep18/profile/__flp_zep18_send_exit.as"};
        } else if (vornisk_debugger() && plain_zep18(co.device)) {
            ov.preasm = 1;
            names = {"zep18/vornisk/__qgaintpri.as", "zep18/vornisk/__qgdata.c", "zep18/vornisk/__qgdk18.c"};
        }
    } else if (phase == 1 && setjmp_used && (runtime(RT_CLIB) || runtime(RT_C90LIB))) {
        names = {"common/__setjmp.c"};
    }
    for (std::string &n : names) {
        // A name for which no path can be formed stays in the list in its relative form.
        const char *p = reg_mkpath(REG_SOURCES, n.c_str());
        if (p)
            n = p;
    }
    return names;
}

// Errata bits found in the metadata are added to those already set, never removed. Run this before
// building macros, options or library names, which read ov.errata, or they will miss the added
// bits.
void driver_readMetadataFlags()
{
    ov.errata |= static_cast<uint32_t>(md_getAttribute(main_metadata(), "any_errata___"));
    setjmp_used = md_getAttribute(main_metadata(), "any_setjmp___") != 0;
}

const char *driver_p1Extension()
{
    return k18_mode() ? "o" : "p1";
}

bool driver_isK18Mode()
{
    return k18_mode();
}

const char *driver_defaultFill()
{
    return "0xFFFF";
}

bool driver_qualifierAllowed(const app_qualifier_t *entry)
{
    if (!entry || entry->letter != 'E')
        return true;
    const chip_info_t *ci = co.device;
    const bool eeprom = ci && (ci->c_eeprom.lo || ci->c_eeprom.hi);
    // Entries with letter 'E' come in two kinds: nonzero flags are accepted on a device with
    // EEPROM, zero flags on one without. No selected device counts as no EEPROM.
    return eeprom == (entry->flags != 0);
}

void driver_chipListHeader(FILE *out)
{
    fputs(";name:romsize:ramsize\n", out ? out : stdout);
}

// The sizes are hexadecimal without a prefix, and the ROM size is the last address plus one: a
// c_romtop of 7FFFh is listed as 8000. A null data pointer sends the line to standard output, as
// in driver_chipListHeader.
int driver_chipListLine(void *data, chip_info_t *device)
{
    if (!device)
        return 0;
    FILE *out = data ? static_cast<FILE *>(data) : stdout;
    fprintf(out, "%s:%X:%X\n", device->c_name ? device->c_name : "", device->c_romtop + 1, device->c_ramsize);
    return 0;
}

bool driver_excludeDevice(const chip_info_t *)
{
    return false;
}

void driver_chipListEnd() {}

// The cached path depends on the device and the K18 mode, so it has to be dropped before either
// changes.
void driver_hooksReset()
{
    plib_path.clear();
    setjmp_used = false;
}
