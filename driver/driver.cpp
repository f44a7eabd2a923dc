#include "driver.h"

#include <cctype>
#include <cstring>
#include <string>

#include "alert.h"
#include "chip.h"
#include "chipinfo.h"
#include "lists.h"
#include "options.h"
#include "qvdebug.h"
#include "registry.h"
#include "state.h"
#include "stringcache.h"

namespace {

driver_startupFacts_t facts;
bool heap_announced = false;

const lists_class_t *find_class(const char *name)
{
    return facts.spaces ? lists_findClassInSpaces(facts.spaces, name) : nullptr;
}

bool has_free(const char *name)
{
    const lists_class_t *c = find_class(name);
    return c && lists_classFreeSize(c) > 0;
}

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

const char *const interrupt_psects[] = {
    "\tpsect\tintcode,class=CODE,delta=1,reloc=2\n",      "\tpsect\tsivt_hi,class=CODE,delta=1,reloc=2\n",
    "\tpsect\tintcode_body,class=CODE,delta=1,reloc=2\n", "\tpsect\tintcodelo,class=CODE,delta=1,reloc=2\n",
    "\tpsect\tsivt_lo,class=CODE,delta=1,reloc=2\n",      "\tpsect\tintret,class=CODE,delta=1,reloc=2\n",
    "\tpsect\tintentry,class=CODE,delta=1,reloc=2\n",     "\tpsect\tintsave_regs,class=BIGRAM,space=1\n",
    "\n",
};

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

void heap_stub(FILE *out)
{
    fprintf(out,
            "\n; No heap to be allocated\n\tpsect\theap,class=HEAP,space=%d,noexec\n\tglobal ___heap_lo\n"
            "\t___heap_lo\tequ\t0\n\tglobal ___heap_hi\n\t___heap_hi\tequ\t0\n\n",
            7);
}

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

void driver_reset()
{
    facts = driver_startupFacts_t{};
    heap_announced = false;
}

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

void driver_writeStartup(FILE *out, bool prelink)
{
    const chip_info_t *ci = co.device;
    DB_ASSERT(ci != nullptr);
    const bool hivt = chip_supportsHIVT(ci);
    fprintf(out, "\tprocessor\t%s\n", ci->c_name);
    const char *base = ci->c_alias ? ci->c_alias : ci->c_name;
    const char *proc = reg_mkpath(REG_INCLUDE, "proc");
    const char *inc = strcache_path_join(proc ? proc : "proc", strcache_lower(base));
    fprintf(out, "\tinclude \"%s.cgen.inc\"\n\n", inc);
    if (chip_hasExtMem(ci))
        fprintf(out, "GLOBAL ___extmem_base\n___extmem_base EQU %lu\n\n", static_cast<unsigned long>(ci->c_extmem.lo));
    if (ov.runtime & 0x100)
        fputs("\tGLOBAL\t_HAS_FUNCTIONLEVELPROF_\n\t_HAS_FUNCTIONLEVELPROF_\tequ\t1\n", out);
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
    if (facts.spaces && find_class("EEDATA"))
        fputs("\tpsect\teeprom_data,class=EEDATA,delta=1,noexec\n", out);
    if (has_free("SMALLCONST"))
        fputs("\tpsect\tsmallconst\n\tGLOBAL\t__smallconst\n__smallconst:\n", out);
    if (has_free("MEDIUMCONST"))
        fputs("\tpsect\tmediumconst\n\tGLOBAL\t__mediumconst\n__mediumconst:\n", out);
    fputs("\tPSECT\tramtop,class=RAM,noexec\n\tGLOBAL\t__S1\t\t\t; top of RAM usage\n\tGLOBAL\t__ramtop\n"
          "\tGLOBAL\t__LRAM,__HRAM\n__ramtop:\n\n",
          out);

    fputs("\tpsect\treset_vec\nreset_vec:\n", out);
    if (ov.debugger != 1)
        fputs("\tnop\t; NOP inserted due to debugger requirements\n\n", out);
    else if (ov.errata & 0x10)
        fputs("\tnop\t; NOP for reset vector (precedes GOTO instruction)\n", out);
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
    fprintf(out, "\tGLOBAL __accesstop\n__accesstop EQU %u\n", comram ? lists_classTop(comram) + 1 : 0u);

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
        if (facts.stacks && facts.reentrant)
            driver_loadFsr(out, 1, "___sp");
    }
    fputs("\tglobal start_initialization\n\tgoto start_initialization\t;jump to C runtime clear & initialization\n",
          out);
}
