/*
 * Divides the largest free chunk of banked RAM among the software stacks of up to three interrupt
 * levels and the heap. shalloc_compute drives it: the stack request is read first, then the heap
 * request, and distribute turns both into sizes over the merged free ranges. The result stays in
 * sh, and the size, type and range queries go through ensure, which computes it on first use from
 * the pre-link's unused ranges. shalloc_setRamUsed has to run before that first query, because it
 * stores the ranges without starting a new computation.
 */
#include "shalloc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "alert.h"
#include "chip.h"
#include "interrupts.h"
#include "main.h"
#include "metadata.h"
#include "options.h"
#include "qvdebug.h"
#include "state.h"
#include "tmf.h"
#include "vector.h"

namespace {

// Indexed by shalloc_type_t, so the order must follow the enum's values.
const char *const allocstrs[] = {"SPECIFIED", "NOT_USED", "AUTO_SIZE"};

struct item_t {
    shalloc_type_t type = SHALLOC_NOT_USED;
    uint32_t size = 0;
};

// autos counts the items still waiting for a share, the heap included, and specsz adds up the
// bytes asked for by number. total covers the stacks alone, which lets distribute give an
// automatic heap the rest. lo and hi are the inclusive bounds of the chosen chunk, both 0 when
// there is none.
struct shallocs_t {
    bool done = false;
    uint32_t intlvlCnt = 1;
    item_t levels[3];
    uint32_t total = 0;
    item_t heap;
    uint32_t autos = 0, specsz = 0;
    uint32_t lo = 0, hi = 0;
    std::vector<shalloc_range_t> ramUsed;
};
shallocs_t sh;

// The same values as RT_CLINK and RT_C90LIB in driver/state.h; the two places must agree.
constexpr uint32_t RT_CLINK_BIT = 0x800, RT_C90LIB_BIT = 0x400;

// %n stores how many characters were consumed and does not count in sscanf's result. Comparing it
// with the length rejects trailing text: "12k" converts to 12 but stops after 2 of 3 characters.
bool whole_number(const std::string &text, int &value)
{
    int n = 0;
    return sscanf(text.c_str(), "%d%n", &value, &n) == 1 && static_cast<size_t>(n) == text.size();
}

void process_stack_args()
{
    const bool clink = ov.runtime & RT_CLINK_BIT;
    const bool reent = md_getAttribute(main_metadata(), "any_reent___") != 0;
    // Stacks start as automatic only with the RT_CLINK_BIT runtime bit, and then only if the
    // metadata reports reentrant code or the stack model is not 1.
    const shalloc_type_t start = !clink ? SHALLOC_NOT_USED
                                 : (reent || ov.stack != 1) ? SHALLOC_AUTO_SIZE
                                                            : SHALLOC_NOT_USED;
    sh.autos = 0;
    for (uint32_t l = 0; l < sh.intlvlCnt; l++) {
        sh.levels[l].type = start;
        if (start == SHALLOC_AUTO_SIZE)
            sh.autos++;
    }
    const std::string &list = ov.stackSizes;
    if (!list.empty()) {
        uint32_t level = 0;
        // The bound is <= so that a trailing colon still yields an item: "100:" gives "100" and
        // then an empty text, which is reported with 1455.
        for (size_t at = 0; at <= list.size();) {
            size_t colon = list.find(':', at);
            const std::string item = list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
            if (level >= sh.intlvlCnt) {
                alert_noline(1456);
                break;
            }
            item_t &it = sh.levels[level];
            int size = 0;
            // "auto" keeps the type set above, so it does not switch on a stack that started as
            // not used.
            if (strcasecmp(item.c_str(), "auto") == 0) {
                // as it is
            } else if (whole_number(item, size) && size >= 0) {
                // The level leaves the automatic group here whatever the number is, and autos must
                // follow because it is the divisor in distribute.
                if (it.type == SHALLOC_AUTO_SIZE)
                    sh.autos--;
                if (size == 0) {
                    it.type = SHALLOC_NOT_USED;
                } else if (driver_intLevelUsed(static_cast<int>(level))) {
                    it.type = SHALLOC_SPECIFIED;
                    it.size = static_cast<uint32_t>(size);
                    sh.specsz += it.size;
                } else {
                    it.type = SHALLOC_NOT_USED;
                    alert_noline(1453, driver_intLevelName(static_cast<int>(level)));
                }
            } else {
                // A malformed item leaves its level at the starting type but still takes up the
                // position, so later items keep their levels.
                alert_noline(1455, item.c_str(), list.c_str());
            }
            level++;
            if (colon == std::string::npos)
                break;
            at = colon + 1;
        }
    }
    // Levels the program does not use must not claim a share. This runs after the list, when the
    // types are final.
    for (uint32_t l = 0; l < sh.intlvlCnt; l++)
        if (sh.levels[l].type == SHALLOC_AUTO_SIZE && !driver_intLevelUsed(static_cast<int>(l))) {
            sh.levels[l].type = SHALLOC_NOT_USED;
            sh.autos--;
        }
}

void process_heap_arg()
{
    sh.heap.type = (ov.runtime & RT_CLINK_BIT) ? SHALLOC_AUTO_SIZE : SHALLOC_NOT_USED;
    if (!ov.heap.empty()) {
        // A heap request is accepted only with standard 2 and the C90 library bit clear; otherwise
        // the heap is turned off and 1525 is given.
        if (ov.std == 2 && !(ov.runtime & RT_C90LIB_BIT)) {
            int size = 0;
            if (strcasecmp(ov.heap.c_str(), "auto") == 0) {
                // as it is
            } else if (whole_number(ov.heap, size) && size >= 0) {
                sh.heap.size = static_cast<uint32_t>(size);
                sh.heap.type = size ? SHALLOC_SPECIFIED : SHALLOC_NOT_USED;
                sh.specsz += sh.heap.size;
            } else {
                alert_noline(1524, ov.heap.c_str());
                sh.heap.size = 0;
            }
        } else {
            sh.heap.type = SHALLOC_NOT_USED;
            alert_noline(1525);
        }
    }
    // An automatic heap counts only when the metadata says one is needed. A heap given by number
    // skips this test.
    if (sh.heap.type == SHALLOC_AUTO_SIZE) {
        if (md_getAttribute(main_metadata(), "any_heap___"))
            sh.autos++;
        else
            sh.heap.type = SHALLOC_NOT_USED;
    }
}

// Free ranges sorted and merged, less the RAM class RAM uses.
std::vector<shalloc_range_t> merge(std::vector<shalloc_range_t> r)
{
    // Sorting by the low bound lets one pass join overlapping and touching ranges: 20-2F and 30-3F
    // become 20-3F.
    std::sort(r.begin(), r.end(), [](const shalloc_range_t &a, const shalloc_range_t &b) { return a.lo < b.lo; });
    std::vector<shalloc_range_t> out;
    for (const shalloc_range_t &x : r) {
        if (!out.empty() && x.lo <= out.back().hi + 1)
            out.back().hi = std::max(out.back().hi, x.hi);
        else
            out.push_back(x);
    }
    // Each used range cuts the free ones and may split one in two: 100-1FF less 140-14F leaves
    // 100-13F and 150-1FF. The strict comparisons prevent empty pieces.
    for (const shalloc_range_t &u : sh.ramUsed) {
        std::vector<shalloc_range_t> next;
        for (const shalloc_range_t &x : out) {
            if (u.hi < x.lo || u.lo > x.hi) {
                next.push_back(x);
                continue;
            }
            if (u.lo > x.lo)
                next.push_back({x.lo, u.lo - 1});
            if (u.hi < x.hi)
                next.push_back({u.hi + 1, x.hi});
        }
        out = next;
    }
    return out;
}

void dump_shallocs()
{
    TRACEF("shallocs: levels %u, chunk %X-%X, autos %u, specified %u", sh.intlvlCnt, sh.lo, sh.hi, sh.autos,
           sh.specsz);
    for (uint32_t l = 0; l < sh.intlvlCnt; l++)
        TRACEF("  %s stack: %s %u", driver_intLevelName(static_cast<int>(l)), allocstrs[sh.levels[l].type],
               sh.levels[l].size);
    TRACEF("  heap: %s %u", allocstrs[sh.heap.type], sh.heap.size);
}

void distribute(const std::vector<shalloc_range_t> &chunks)
{
    // Taken before the requests are cleared below, so that 1528 appears only if something was
    // asked for.
    const bool anyAsked = [&] {
        for (uint32_t l = 0; l < sh.intlvlCnt; l++)
            if (sh.levels[l].type != SHALLOC_NOT_USED)
                return true;
        return sh.heap.type != SHALLOC_NOT_USED;
    }();
    if (chunks.empty() || !(ov.runtime & RT_CLINK_BIT)) {
        sh.lo = sh.hi = 0;
        for (item_t &it : sh.levels)
            it = item_t{};
        sh.heap = item_t{};
        sh.autos = sh.specsz = 0;
        if (anyAsked)
            alert_noline(1528);
        return;
    }
    // The largest chunk; the first of equal ones.
    const shalloc_range_t *best = &chunks[0];
    for (const shalloc_range_t &c : chunks)
        if (c.hi - c.lo > best->hi - best->lo)
            best = &c;
    sh.lo = best->lo;
    sh.hi = best->hi;
    uint32_t s = sh.hi - sh.lo + 1;
    // When the fixed sizes do not fit together, none of them is kept: every such item becomes
    // automatic and shares the chunk evenly with the rest.
    if (s < sh.specsz) {
        alert_noline(1526, static_cast<int>(sh.specsz), static_cast<int>(s));
        sh.specsz = 0;
        for (uint32_t l = 0; l < sh.intlvlCnt; l++)
            if (sh.levels[l].type == SHALLOC_SPECIFIED) {
                sh.levels[l].type = SHALLOC_AUTO_SIZE;
                sh.autos++;
            }
        if (sh.heap.type == SHALLOC_SPECIFIED) {
            sh.heap.type = SHALLOC_AUTO_SIZE;
            sh.autos++;
        }
    }
    s -= sh.specsz;
    if (s < sh.autos * 10)
        alert_noline(1527, static_cast<int>(s));
    // The remainder goes to the first automatic stack. With 100 bytes free and two stacks plus the
    // heap automatic, r is 1: the stacks get 34 and 33, and the heap takes the 33 left.
    const uint32_t r = sh.autos ? s % sh.autos : 0;
    bool first = true;
    sh.total = 0;
    for (uint32_t l = 0; l < sh.intlvlCnt; l++) {
        item_t &it = sh.levels[l];
        if (it.type == SHALLOC_NOT_USED) {
            it.size = 0;
        } else if (it.type == SHALLOC_SPECIFIED) {
            sh.total += it.size;
        } else {
            it.size = s / sh.autos + (first ? r : 0);
            first = false;
            sh.total += it.size;
            // Fewer bytes than automatic items leaves some with nothing: 2 bytes over 3 items
            // gives the first stack 2 and the next 0, which is then marked not used.
            if (it.size == 0) {
                it.type = SHALLOC_NOT_USED;
                const std::string what = std::string("the ") + driver_intLevelName(static_cast<int>(l)) +
                                         " software stack";
                alert_noline(1530, what.c_str());
            }
        }
    }
    // Must follow the loop, since the heap's size is the chunk less the finished total of the
    // stacks.
    if (sh.heap.type == SHALLOC_AUTO_SIZE) {
        sh.heap.size = (sh.hi - sh.lo + 1) - sh.total;
        if (sh.heap.size == 0) {
            sh.heap.type = SHALLOC_NOT_USED;
            alert_noline(1530, "the heap");
        }
    }
}

// Collects the ranges of every unused-memory entry whose class name begins with BANK. They are
// copied out before the vector is freed.
std::vector<shalloc_range_t> unused_bank_ram()
{
    std::vector<shalloc_range_t> r;
    vec_t *unused = tmf_get_unused();
    for (uint32_t i = 0; i < vec_size(unused); i++) {
        const auto *u = static_cast<const tmf_unused_t *>(vec_elementAt(unused, i));
        if (!u->cls || strncmp(u->cls, "BANK", 4) != 0)
            continue;
        for (uint32_t j = 0; j < vec_size(u->ranges); j++) {
            const auto *t = static_cast<const tmf_range_t *>(vec_elementAt(u->ranges, j));
            r.push_back({t->lo, t->hi});
        }
    }
    vec_free(unused);
    return r;
}

void ensure()
{
    if (!sh.done)
        shalloc_init();
}

} // namespace

void shalloc_compute(const std::vector<shalloc_range_t> &free)
{
    // The used RAM comes from outside through shalloc_setRamUsed, so it is carried over the reset
    // of everything else.
    std::vector<shalloc_range_t> used = sh.ramUsed;
    sh = shallocs_t{};
    sh.ramUsed = used;
    sh.done = true;
    // Clamped to 1 to 3 because sh.levels has three entries; without a device one level is
    // assumed.
    sh.intlvlCnt = co.device ? std::min(3u, std::max(1u, chip_numIntLevels(co.device))) : 1;
    process_stack_args();
    process_heap_arg();
    distribute(merge(free));
    dump_shallocs();
}

void shalloc_init()
{
    shalloc_compute(unused_bank_ram());
}

bool shalloc_stacksUsed()
{
    ensure();
    for (uint32_t l = 0; l < sh.intlvlCnt; l++)
        if (sh.levels[l].type != SHALLOC_NOT_USED)
            return true;
    return false;
}

bool shalloc_heapUsed()
{
    ensure();
    return sh.heap.type != SHALLOC_NOT_USED;
}

shalloc_range_t shalloc_region()
{
    ensure();
    return {sh.lo, sh.hi};
}

// The range covers all stacks as one block. For a chunk of 100-1FF and a total of 40 hex, end 0
// gives 100-13F and any other value 1C0-1FF. A zero total returns early, as the subtraction would
// otherwise produce a reversed range.
shalloc_range_t shalloc_stackRange(int end)
{
    if (!shalloc_stacksUsed() || sh.total == 0)
        return {0, 0};
    return end == 0 ? shalloc_range_t{sh.lo, sh.lo + sh.total - 1} : shalloc_range_t{sh.hi + 1 - sh.total, sh.hi};
}

shalloc_range_t shalloc_heapRange(int end)
{
    if (!shalloc_heapUsed() || sh.heap.size == 0)
        return {0, 0};
    return end == 0 ? shalloc_range_t{sh.lo, sh.lo + sh.heap.size - 1}
                    : shalloc_range_t{sh.hi + 1 - sh.heap.size, sh.hi};
}

// Levels the device lacks keep their defaults and read as 0; numbers outside 0 to 2 also give 0.
uint32_t shalloc_stackSize(int level)
{
    ensure();
    return level >= 0 && level < 3 ? sh.levels[level].size : 0;
}

shalloc_type_t shalloc_stackType(int level)
{
    ensure();
    return level >= 0 && level < 3 ? sh.levels[level].type : SHALLOC_NOT_USED;
}

uint32_t shalloc_heapSize()
{
    ensure();
    return sh.heap.size;
}

shalloc_type_t shalloc_heapType()
{
    ensure();
    return sh.heap.type;
}

// The metadata finds a level by a one-bit mask, so level 1 is looked up as 2. Nothing is recorded
// when it has no such level.
void shalloc_recordStack(int level)
{
    ensure();
    if (md_intlevel_t *l = md_findIntLevel(main_metadata(), 1u << level))
        md_setIntLevelSwStackAlloc(l, shalloc_stackSize(level));
}

void shalloc_setRamUsed(const std::vector<shalloc_range_t> &used)
{
    sh.ramUsed = used;
}

// Unlike shalloc_compute, this drops the used RAM too, and the next query computes again.
void shalloc_reset()
{
    sh = shallocs_t{};
}
