/*
 * Settles what a program and its device do about interrupts and turns that into code-generator and
 * linker options. ivt_checkOptions comes first: it adjusts ov and cf and leaves the table base in
 * is, from which the two option functions build their strings once and keep them. The interrupt
 * mask and the vector-table options are instead read from the symbol table, so they describe what
 * it holds at the time of the call. The HTML table needs nothing but the device.
 */
#include "interrupts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "chip.h"
#include "chipinfo.h"
#include "html.h"
#include "main.h"
#include "metadata.h"
#include "options.h"
#include "qvdebug.h"
#include "state.h"
#include "stringcache.h"
#include "sym_table.h"
#include "util.h"
#include "vector.h"

namespace {

// An ivtBase of 0 means that no usable address was given. The two strings stay null until they are
// first asked for.
struct interrupts_state_t {
    bool final = false;
    uint32_t ivtBase = 0;
    const char *undefints = nullptr;
    const char *hivtinit = nullptr;
};
interrupts_state_t is;

// The bit is held in both ov.runtime and cf.f_runtime; code that clears it has to clear both, or
// the two disagree about the vector table.
constexpr uint32_t RT_IVT = 0x1000000;

const char *undefints_name(uint32_t v)
{
    switch (v) {
    case UNDEFINTS_IGNORE: return "ignore";
    case UNDEFINTS_RESET: return "reset";
    case UNDEFINTS_SWBP: return "swbp";
    case UNDEFINTS_SELFJMP: return "selfjmp";
    default: return "";
    }
}

// Null for a device without a source list, a negative number or one past the end of the list, so
// callers can walk 0 to c_intsrc_max and test only the result.
const chip_intsrc_t *source(const chip_info_t *ci, int32_t irq)
{
    if (!ci->c_intsrcs || irq < 0 || static_cast<uint32_t>(irq) >= vec_size(ci->c_intsrcs))
        return nullptr;
    return static_cast<const chip_intsrc_t *>(vec_elementAt(ci->c_intsrcs, static_cast<uint32_t>(irq)));
}

} // namespace

const char *driver_intLevelName(int level)
{
    switch (level) {
    case 0: return "main";
    case 1: return "low priority";
    case 2: return "high priority";
    default: DB_ASSERT(!"interrupt level"); return "";
    }
}

uint32_t driver_interruptCodeMask()
{
    uint32_t m = 0;
    // Code in the psect counts as an interrupt function only while the symbol for the
    // undefined-interrupt code is absent; the low level below works the same way.
    if (symt_psectSize("intcode") && !symt_exists("__undefint_hi"))
        m |= 0x2;
    if (symt_psectSize("intcodelo") && !symt_exists("__undefint_lo"))
        m |= 0x1;
    // The high software table replaces the plain high bit, while the low table is added beside the
    // low bit: 0x3 with both tables becomes 0x9 and then 0x19.
    if (symt_psectSize("sivt_hi"))
        m = (m & ~0x2u) | 0x8;
    if (symt_psectSize("sivt_lo"))
        m |= 0x10;
    return m;
}

bool driver_intLevelUsed(int level)
{
    if (level == 0)
        return true;
    // Before the final link of a device without a vector table, the pre-link's symbols decide:
    // 0x11 joins both low bits of the mask, 0x0A both high ones. Otherwise the metadata answers,
    // where low is 0x2 and high 0x4. Any level but 0 and 1 is taken as high.
    if (is.final && co.device && !chip_supportsHIVT(co.device))
        return (driver_interruptCodeMask() & (level == 1 ? 0x11u : 0x0Au)) != 0;
    return (md_getAttribute(main_metadata(), "any_interrupts___") & (level == 1 ? 0x2u : 0x4u)) != 0;
}

void driver_setFinalLink(bool final)
{
    is.final = final;
}

void ivt_checkOptions()
{
    const chip_info_t *ci = co.device;
    if (!ci)
        return;
    uint32_t &u = ov.undefints;
    if (chip_hasInterrupts(ci)) {
        // Zero means that nothing was chosen, and the default depends on the device. A choice that
        // needs a reset or trap instruction the device lacks becomes a jump to itself.
        if (u == 0)
            u = !chip_supportsHIVT(ci) ? UNDEFINTS_IGNORE
                : chip_supportsReset(ci) ? UNDEFINTS_RESET
                                         : UNDEFINTS_SELFJMP;
        else if (u == UNDEFINTS_RESET && !chip_supportsReset(ci))
            u = UNDEFINTS_SELFJMP;
        else if (u == UNDEFINTS_SWBP && !chip_supportsTrap(ci))
            u = UNDEFINTS_SELFJMP;
    } else {
        // Only choices above 1 are worth a message: 0 (not given) and 1 (ignore) already amount to
        // the value set next.
        if (u > UNDEFINTS_IGNORE)
            alert_noloc(1313, "undefints", undefints_name(u));
        u = UNDEFINTS_IGNORE;
    }
    if (!(ov.runtime & RT_IVT))
        return;
    const std::string &arg = ov.ivtArg;
    if (!chip_supportsHIVT(ci)) {
        if (!arg.empty())
            alert_noline(1309, "ivt", arg.c_str());
        ov.runtime &= ~RT_IVT;
        cf.f_runtime &= ~RT_IVT;
        return;
    }
    if (arg.empty())
        return;
    char *end = nullptr;
    errno = 0;
    // Base 0 takes decimal, 0x and octal forms. errno is cleared beforehand because strtoul sets
    // it on overflow but does not clear it on success; trailing text refuses the number too.
    const unsigned long v = strtoul(arg.c_str(), &end, 0);
    if (end == arg.c_str() || *end || errno) {
        alert_noloc(2021, "ivt", arg.c_str());
        ov.runtime &= ~RT_IVT;
        cf.f_runtime &= ~RT_IVT;
        return;
    }
    if (v >= chip_getIVTBase(ci)) {
        is.ivtBase = static_cast<uint32_t>(v);
    } else {
        // An address below the device's own base leaves the table enabled, and the base of 0 makes
        // ivt_hivtinitOption ask for the default.
        alert_noloc(2022, v);
        is.ivtBase = 0;
    }
}

const char *ivt_undefintsOption()
{
    // Built on the first call and kept, so a later change of ov.undefints has no effect until
    // interrupts_reset.
    if (!is.undefints)
        is.undefints = strcache_printf("--undefints=%s", undefints_name(ov.undefints));
    return is.undefints;
}

const char *ivt_hivtinitOption()
{
    if (!is.hivtinit) {
        if (!(ov.runtime & RT_IVT))
            is.hivtinit = "--hivtinit=none";
        else if (is.ivtBase)
            is.hivtinit = strcache_printf("--hivtinit=%lX", static_cast<unsigned long>(is.ivtBase));
        else
            is.hivtinit = "--hivtinit=default";
    }
    return is.hivtinit;
}

bool ivt_isBaseSymbol(const char *name)
{
    const size_t n = strlen(name);
    // Ten characters are the prefix and the suffix together, which keeps the two from overlapping
    // in a short name.
    return strncmp(name, "ivt0x", 5) == 0 && n >= 10 && strcmp(name + n - 5, "_base") == 0;
}

void ivt_linkOptions(arglist_t *list)
{
    symt_setFilter([](const char *name) { return ivt_isBaseSymbol(name) ? 1 : 0; });
    symt_next(0);
    while (const char *name = symt_next(1)) {
        unsigned address = 0;
        // The symbol ivt0x2008_base gives -pivt0x2008=02008h. The leading 0 keeps an address such
        // as A000 from starting with a letter. A name without hexadecimal digits fails the scan
        // and is skipped.
        if (sscanf(name, "ivt0x%X_base", &address) == 1)
            util_addLinkerOptionf(list, "-pivt0x%X=0%Xh", address, address);
    }
    symt_setFilter(nullptr);
}

void driver_irqTableHtml(const chip_info_t *ci)
{
    if (!ci->c_intsrcs || ci->c_intsrc_max < 0)
        return;
    html_heading(3, "Interrupt Sources");
    html_printf("<p>The following table enumerates the IRQ numbers for this device along with descriptions of the "
                "interrupt sources. Also shown are the corresponding symbols that can be used as an argument to "
                "<code>irq()</code> in the <code>__interrupt()</code> specifier and the macro names that can be used "
                "in C source.</p>");
    // The first number that has a source serves the first example; the second example then shows
    // up to three others.
    int32_t first = -1;
    for (int32_t i = 0; i <= ci->c_intsrc_max && first < 0; i++)
        if (source(ci, i))
            first = i;
    html_printf("For example: <code>__interrupt()</code> specifier usage.<pre>\tvoid __interrupt(irq(");
    if (first >= 0)
        html_printf("%s", html_escape(source(ci, first)->name));
    html_printf(")) isr0(void) {\n\t\t// do stuff\n\t}</pre>");
    html_printf("For example: macro usage.<pre>\tvoid __interrupt(irq(default)) isr1(unsigned char irq) {\n"
                "\t\tswitch (irq) {\n");
    int shown = 0;
    for (int32_t i = 0; i <= ci->c_intsrc_max && shown < 3; i++) {
        const chip_intsrc_t *s = source(ci, i);
        if (!s || i == first)
            continue;
        shown++;
        html_printf("\t\t\tcase IRQ_%s:\n\t\t\t\t// do %s stuff\n\t\t\t\tbreak;\n", html_escape(s->name),
                    html_escape(s->description ? s->description : s->name));
    }
    html_printf("\t\t\tdefault:\n\t\t\t\t// do any other stuff\n\t\t\t\tbreak;\n\t\t}\n\t}</pre>");
    html_startTable(7);
    for (const char *head : {"<b>IRQ</b>", "", "<b><code>__irq()</code> Argument</b>", "",
                             "<b>C Device-header Macro</b>", "", "<b>Description</b>"})
        html_tableCell("%s", head);
    // Numbers without a source get a row as well, so the table has no gaps. Both branches must
    // fill the seven columns, or the following cells shift.
    for (int32_t i = 0; i <= ci->c_intsrc_max; i++) {
        const chip_intsrc_t *s = source(ci, i);
        html_tableCell("%u", static_cast<unsigned>(i));
        html_tableCell("%s", "");
        if (s) {
            html_tableCell("%s", html_escape(s->name));
            html_tableCell("%s", "");
            html_tableCell("IRQ_%s", html_escape(s->name));
            html_tableCell("%s", "");
            html_tableCell("%s", html_escape(s->description ? s->description : ""));
        } else {
            html_tableCell("%s", "None");
            html_tableCell("%s", "");
            html_tableCell("%s", "N/A");
            html_tableCell("%s", "");
            html_tableCell("%s", "N/A");
        }
    }
    html_endTable();
}

void interrupts_reset()
{
    is = interrupts_state_t{};
}
