// The delay built-ins: straight filler for short delays, one to three
// nested decfsz loops for longer ones, the remainder made up by filler.
#include <cstdio>
#include <initializer_list>

#include "alert.h"
#include "cg_emit.h"
#include "cg_target.h"
#include "cgen.h"
#include "mach.h"
#include "trees.h"

namespace {

// Only the argument itself and its two direct children are looked at, so a constant deeper in the
// expression does not count; a null argument gives false.
bool hasConstant(trees_node_t *arg)
{
    for (trees_node_t *n : {arg, arg ? arg->t_right : nullptr, arg ? arg->t_left : nullptr})
        if (n && n->t_op == CONST)
            return true;
    return false;
}

// Texts that take one and two cycles. Both texts of the watchdog pair clear the watchdog.
struct Units {
    const char *one, *two;
};

void filler(const Units &u, uint64_t cycles)
{
    for (uint64_t i = 0; i < cycles / 2; i++)
        emit("\t%s\n", u.two);
    if (cycles & 1)
        emit("\t%s\n", u.one);
}

// Only the low byte is printed, so a count of 256 goes out as 0, which decfsz runs 256 times. With
// a store text, the count moves on from W to its counter.
void expandCount(trees_node_t *call, const char *format, uint64_t value, const char *store)
{
    char line[64];
    snprintf(line, sizeof line, format, static_cast<unsigned long long>(value & 0xff));
    expandTemplate(call, line, 0);
    if (store)
        expandTemplate(call, store, 0);
}

// The loop counts of one class; a count of 0 runs 256 times.
struct Loops {
    int depth = 1;
    uint64_t x1 = 0, x2 = 0, x3 = 0;
    uint64_t tail = 0; // filler cycles after the loops
    uint64_t body = 0; // filler cycles in each inner iteration
};

Loops planLoops(uint64_t v, bool wdt, bool errata, bool banked)
{
    Loops l;
    const uint64_t base = (wdt ? 1 : 0) + (errata ? 1 : 0);
    // One loop costs d1 cycles a pass, the movlw making up for the shorter last pass. The limits
    // keep the quotient at 256 or less: 770 / 3 = 256, 1279 / 5 = 255, 1792 / 7 = 256. A delay of
    // 1000 gets d1 = 5, x1 = 200 and no tail.
    if (v < 1793) {
        uint64_t d1 = 3 + base;
        l.body = base;
        if (v > 1279) {
            l.body = 4;
            d1 = 7;
        } else if (v > 770) {
            l.body = 2;
            d1 = 5;
        }
        l.x1 = (v / d1) & 0xff;
        l.tail = v % d1;
        return l;
    }
    const uint64_t a = banked ? 1 : 0;
    // After its first run an inner loop starts again from 0 and runs 256 times; d2 and d3 are the
    // cycles of one such full middle and outer pass.
    const uint64_t d1 = 3 + base, d2 = 256 * d1 + 2, d3 = 256 * d2 + 2;
    l.body = base;
    uint64_t q = 0, r2 = 0;
    bool lowered = false; // the middle count was borrowed from already
    if (v < 197127) {
        l.depth = 2;
        // For v = 2000 with wdt, errata and banked false, n = 2766, x2 = 3 and r2 = 456, so x1 =
        // 152: 4 + 152 * 3 + 2 * 770 = 2000.
        const uint64_t n = v - 3 - a + (d2 - 1);
        l.x2 = n / d2;
        r2 = n % d2;
    } else {
        l.depth = 3;
        const uint64_t n = v - 5 - a + d3 + d2 - 3;
        l.x3 = n / d3;
        const uint64_t r3 = n % d3;
        l.x2 = r3 / d2;
        r2 = r3 % d2;
        // A middle count of 0 runs 256 times, so an outer pass is given up for it; the 2 cycles by
        // which d3 exceeds 256 * d2 go to q.
        if (r3 < d2) {
            l.x3--;
            q = 2;
            if (r2 < d1) {
                l.x2 = 255;
                l.x1 = 0;
                q = 4;
            } else {
                l.x1 = (r2 / d1) & 0xff;
            }
            lowered = true;
        }
    }
    if (!lowered) {
        if (l.x2 == 256) {
            if (r2 >= d1) {
                l.x2 = 0;
                l.x1 = (r2 / d1) & 0xff;
            } else {
                l.x2 = 255;
                q = 2;
                l.x1 = 0;
            }
        } else if (r2 < d1) {
            // The rest is too short for one inner pass, so a middle pass is traded for 256 inner
            // ones and its 2 spare cycles go to q.
            l.x2--;
            l.x1 = 0;
            q = 2;
            if (l.x2 == 0) {
                q = 4;
                l.x3--;
            }
        } else {
            l.x1 = (r2 / d1) & 0xff;
        }
    }
    l.x3 &= 0xff;
    l.x2 &= 0xff;
    l.tail = q + r2 % d1;
    return l;
}

} // namespace

// Nothing is written in a trial pass.
void delayBuiltin(trees_node_t *call, trees_node_t *arg, bool wdt)
{
    if (suppress_output)
        return;
    const Units u = wdt ? Units{"clrwdt", "clrwdt\n\tnop"} : Units{"nop", "nop2"};
    if (!hasConstant(arg)) {
        alert_once(1387);
        emit("\tasmopt push\n\tasmopt off\n");
        emit("\tasmopt pop\n");
        return;
    }
    const uint64_t v = delayCycles(arg);
    if (v > DELAY_MAX_CYCLES) {
        alert(1274, static_cast<unsigned long>(DELAY_MAX_CYCLES));
        return;
    }
    if (v < 9) {
        emit("\tasmopt push\n\tasmopt off\n");
        for (uint64_t i = 0; i < v / 2; i++)
            emit("\t%s\t;2 cycle nop\n", u.two);
        if (v & 1)
            emit("\t%s\n", u.one);
        emit("\tasmopt pop\n");
        return;
    }
    const bool errata = errataNopNeeded();
    const bool banked = tempBankUsable();
    const Loops l = planLoops(v, wdt, errata, banked);
    emit("\tasmopt push\n\tasmopt off\n");
    if (banked)
        forgetBank();
    if (l.depth == 3) {
        expandCount(call, "\tmovlw  %llu\n", l.x3, "\tE3Nmovwf (XN+1)E4N\n");
        expandCount(call, "\tmovlw\t%llu\n", l.x2, "\tE3Nmovwf (XN)E4N\n");
    } else if (l.depth == 2) {
        expandCount(call, "\tmovlw\t%llu\n", l.x2, "\tE3Nmovwf (XN)E4N\n");
    }
    // The inner count is loaded last because it stays in W, which the outer counts pass through on
    // their way to memory.
    expandCount(call, "\tmovlw\t%llu\n\bE18NuNN7:\n", l.x1, nullptr);
    uint64_t body = l.body;
    if (errata) {
        emit("\tdw\t0FFFFh; errata NOP\n");
        body--;
    }
    if (wdt && body) {
        emit("\tclrwdt\n");
        body--;
    }
    for (uint64_t i = 0; i < body / 2; i++)
        emit("\tnop2\n");
    if (body & 1)
        emit("\t%s\n", u.one);
    // Each level branches back to this one label without reloading: the finished counters hold 0
    // and so run 256 times next.
    expandTemplate(call, "\tdecfsz wreg,f\nbra E18NuNN7\n", 0);
    if (l.depth >= 2)
        expandTemplate(call, "\tdecfsz (XN)E4N,f\nbra E18NuNN7\n", 0);
    if (l.depth == 3)
        expandTemplate(call, "\tdecfsz (XN+1)E4N,f\nbra E18NuNN7\n", 0);
    filler(u, l.tail);
    emit("\tasmopt pop\n");
}
