/*
 * Builds interrupt specifiers from the tokens of an __interrupt attribute and lets callers query,
 * compare, merge and dump them. isp_parseToken sorts a token by kind and passes it to a handler,
 * which checks it against _state, may move that state on, and returns an ISP_ code. The chip data
 * in target is shared by all specifiers and read by the first isp_new; it decides whether irq and
 * base lists or flags groups are recorded. A group is filled in _flags and joins isp_groups when
 * its list closes. Call isp_finish after the last token.
 */
#include "intspec.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "alloc.h"
#include "chip.h"
#include "chipinfo.h"
#include "hash.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

const char *const ATTR = "__interrupt";

// The device's interrupt sources, read once per run.
struct target_t {
    chip_info_t *ci;
    hash_t *intsrcTab; // interned name -> IRQ number + 1
    numset_t *irqSet;
    uint32_t vectorBase;
    // Picks the dialect. When true, IRQs and bases are recorded and the fields of flags lists are
    // dropped; when false, it is the other way round.
    bool hasSources;
};

target_t target;
uint32_t uniqueCounter;
uint32_t groupCounter;

void buildTarget(chip_info_t *ci)
{
    target.ci = ci;
    target.intsrcTab = hash_new(149, hash_strhash, hash_strcmp);
    target.irqSet = numset_new();
    target.vectorBase = chip_getIVTBase(ci);
    const int32_t max = chip_getMaxIntSrc(ci);
    for (int32_t n = 0; n <= max; n++) {
        const uint32_t irq = static_cast<uint32_t>(n);
        const char *name = chip_hasIntSrc(ci, irq) ? chip_getIntSrcName(ci, irq) : nullptr;
        if (!name)
            continue;
        name = strcache_dup(name);
        DB_ASSERT(!hash_haskey(target.intsrcTab, name));
        DB_ASSERT(!numset_contains(target.irqSet, irq));
        if (hash_haskey(target.intsrcTab, name) || numset_contains(target.irqSet, irq))
            continue;
        // IRQ 0 is stored as 1, so that its entry is not a null pointer; isp_getINTSRC takes the 1
        // off again.
        hash_insert(target.intsrcTab, name, reinterpret_cast<void *>(static_cast<uintptr_t>(irq) + 1));
        numset_add(target.irqSet, irq);
        target.hasSources = true;
    }
}

// True after a list keyword, when only an opening parenthesis may follow. Handlers ask this first,
// so that a missing parenthesis is not reported as a misplaced token.
bool parenExpected(uint32_t state)
{
    return state == ISP_STATE_BASE_KEYWORD || state == ISP_STATE_IRQ_KEYWORD || state == ISP_STATE_FLAGS_KEYWORD;
}

int openExpected(bool everyTime)
{
    if (everyTime)
        alert(317);
    else
        alert_once(317);
    return ISP_OPEN_EXPECTED;
}

enum token_class_t { TK_NUMBER, TK_KEYWORD, TK_SOURCE, TK_SFR, TK_WORD };

enum keyword_t { KW_LOW, KW_HIGH, KW_IRQ, KW_BASE, KW_DEFAULT, KW_FLAGS, KW_OPEN, KW_CLOSE, KW_NONE };

keyword_t keywordOf(const char *tok)
{
    static const struct {
        const char *name;
        keyword_t kw;
    } table[] = {
        {"low_priority", KW_LOW},   {"__low_priority", KW_LOW}, {"high_priority", KW_HIGH}, {"__high_priority", KW_HIGH},
        {"irq", KW_IRQ},            {"__irq", KW_IRQ},          {"base", KW_BASE},          {"__base", KW_BASE},
        {"default", KW_DEFAULT},    {"__default", KW_DEFAULT},  {"flags", KW_FLAGS},        {"__flags", KW_FLAGS},
        {"(", KW_OPEN},             {")", KW_CLOSE},
    };
    for (const auto &row : table)
        if (strcmp(tok, row.name) == 0)
            return row.kw;
    return KW_NONE;
}

bool isNumber(const char *tok)
{
    for (const char *p = tok; *p; p++)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// The decimal value; all ones when it does not fit 32 bits.
uint32_t numberValue(const char *tok)
{
    uint64_t v = 0;
    for (const char *p = tok; *p; p++) {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot wrap however long the token is. 4294967295 itself fits but gives the
        // same result as 4294967296, and number refuses both as a base or priority.
        if (v > UINT32_MAX)
            return UINT32_MAX;
    }
    return static_cast<uint32_t>(v);
}

vec_t *sfrFields(const char *name)
{
    return target.ci ? chip_getSFRFldList(target.ci, name) : nullptr;
}

ispf_t *newGroup()
{
    auto *fp = static_cast<ispf_t *>(alloc_zeroed(sizeof(ispf_t)));
    fp->ispf_bits = vec_new();
    // Serials run across all specifiers, because isp_merge moves groups between them and
    // ispf_order needs a tie-break that holds in either set.
    fp->ispf_serial = ++groupCounter;
    return fp;
}

void freeGroup(ispf_t *fp)
{
    if (!fp)
        return;
    vec_free(fp->ispf_bits);
    free(fp);
}

// Closing ")" of a flags list.
int closeGroup(isp_t *is)
{
    // Detaching the group first makes this function its sole owner: each path below either frees
    // it or hands it to isp_groups, and isp_free cannot meet it a second time.
    ispf_t *fp = is->_flags;
    is->_flags = nullptr;
    DB_ASSERT(fp != NULL);
    if (!fp)
        return ISP_OK;
    // On a target with sources sfrFlag adds nothing, so an empty group is normal there and is
    // dropped without an alert.
    if (ispf_countBits(fp) == 0 && !fp->ispf_isDefault && !target.hasSources) {
        alert_once(2208);
        freeGroup(fp);
        return ISP_EMPTY_FLAGS;
    }
    // The duplicate test precedes the priority test: a repeated group A,B with priority 3 would
    // fail both, and is reported as a duplicate, not as a priority clash.
    if (isp_hasFlagsGroup(is, fp)) {
        alert(2209, ispf_toString(fp));
        freeGroup(fp);
        return ISP_DUP_FLAGS;
    }
    if (fp->ispf_isDefault)
        is->isp_default = 1;
    if (!isp_checkFlagsPriority(is, fp)) {
        freeGroup(fp);
        return ISP_FLAGS_PRIORITY;
    }
    // Once in the set, a group's bits and priority must not change, since ispf_order sorts by
    // them. A default group has no bits and lives on only as isp_default.
    if (ispf_countBits(fp))
        ptrset_add(is->isp_groups, fp);
    else
        freeGroup(fp);
    return ISP_OK;
}

int priorityKeyword(isp_t *is, const char *tok, bool low)
{
    if (parenExpected(is->_state))
        return openExpected(false);
    if (is->_state != ISP_STATE_START) {
        alert_once(2000, ATTR, tok);
        return ISP_MISPLACED_KEYWORD;
    }
    // The opposite priority is tested first, which tells a conflict apart from a plain repeat. On
    // either error the earlier choice stands.
    if (low ? is->isp_hiPriority : is->isp_loPriority) {
        alert_once(2002);
        return ISP_PRIORITY_CONFLICT;
    }
    if (low ? is->isp_loPriority : is->isp_hiPriority) {
        alert_once(2003, ATTR, tok);
        return low ? ISP_DUP_LOW : ISP_DUP_HIGH;
    }
    if (low)
        is->isp_loPriority = 1;
    else
        is->isp_hiPriority = 1;
    return ISP_OK;
}

// irq, base and flags: "(" is expected after the other two list keywords;
// after its own, or inside any list, the keyword is misplaced.
int listKeyword(isp_t *is, const char *tok, uint32_t own, const char *word, bool needsSources)
{
    const uint32_t s = is->_state;
    if (parenExpected(s) && s != own)
        return openExpected(true);
    if (s != ISP_STATE_START) {
        alert_once(2000, ATTR, tok);
        return ISP_MISPLACED_KEYWORD;
    }
    // A list of the wrong kind for the chip is only announced. The state still moves on, so the
    // list is parsed to its closing parenthesis, but no IRQ, base or bit from it is stored.
    if (needsSources != target.hasSources)
        alert(2013, word, ATTR);
    is->_state = own;
    // These count entries of the current list, not of the set: after irq(8), closeParen must still
    // find a second irq() empty.
    if (own == ISP_STATE_IRQ_KEYWORD)
        is->isp_irqCount = 0;
    else if (own == ISP_STATE_BASE_KEYWORD)
        is->isp_baseCount = 0;
    return ISP_OK;
}

int defaultKeyword(isp_t *is, const char *tok)
{
    const uint32_t s = is->_state;
    if (parenExpected(s))
        return openExpected(false);
    if (s != ISP_STATE_IRQ_LIST && s != ISP_STATE_FLAGS_LIST) {
        alert_once(2000, ATTR, tok);
        return ISP_MISPLACED_KEYWORD;
    }
    if (is->isp_default || (s == ISP_STATE_FLAGS_LIST && is->_flags && is->_flags->ispf_isDefault)) {
        alert_once(2003, ATTR, tok);
        return ISP_DUP_DEFAULT;
    }
    if (s == ISP_STATE_FLAGS_LIST) {
        ispf_t *fp = is->_flags;
        DB_ASSERT(fp != NULL);
        if (!fp)
            return ISP_OK;
        // Priority is tested first because number accepts one only after a bit: testing the bits
        // first would answer 2204 in both cases.
        if (fp->ispf_hasPriority) {
            alert_once(2202);
            return ISP_DEFAULT_PRIORITY;
        }
        if (ispf_countBits(fp)) {
            alert_once(2204);
            return ISP_DEFAULT_WITH_SFR;
        }
        // closeGroup copies this to isp_default, so a flags list that is never closed leaves the
        // specifier's default unset.
        fp->ispf_isDefault = 1;
        return ISP_OK;
    }
    is->isp_default = 1;
    return ISP_OK;
}

int openParen(isp_t *is)
{
    switch (is->_state) {
    case ISP_STATE_IRQ_KEYWORD:
        is->_state = ISP_STATE_IRQ_LIST;
        return ISP_OK;
    case ISP_STATE_FLAGS_KEYWORD:
        is->_state = ISP_STATE_FLAGS_LIST;
        // The group lives in _flags just while the list is open: closeGroup takes it over, and
        // isp_finish or isp_free frees it if the list stays unclosed.
        is->_flags = newGroup();
        return ISP_OK;
    case ISP_STATE_BASE_KEYWORD:
        is->_state = ISP_STATE_BASE_LIST;
        return ISP_OK;
    default:
        alert_once(2001, ATTR);
        return ISP_MISPLACED_OPEN;
    }
}

int closeParen(isp_t *is)
{
    switch (is->_state) {
    case ISP_STATE_IRQ_LIST:
        // The state returns to START before the emptiness test, so an empty list does not keep the
        // next one from being parsed. A list holding just default is not empty.
        is->_state = ISP_STATE_START;
        if (is->isp_irqCount == 0 && !is->isp_default && target.hasSources) {
            alert_once(2004);
            return ISP_EMPTY_IRQS;
        }
        return ISP_OK;
    case ISP_STATE_BASE_LIST:
        is->_state = ISP_STATE_START;
        if (is->isp_baseCount == 0 && target.hasSources) {
            alert_once(2005);
            return ISP_EMPTY_BASES;
        }
        return ISP_OK;
    case ISP_STATE_FLAGS_LIST:
        is->_state = ISP_STATE_START;
        return closeGroup(is);
    default:
        alert_once(2001, ATTR);
        return ISP_MISPLACED_CLOSE;
    }
}

int number(isp_t *is, const char *tok)
{
    const uint32_t v = numberValue(tok);
    switch (is->_state) {
    case ISP_STATE_BASE_KEYWORD:
    case ISP_STATE_IRQ_KEYWORD:
    case ISP_STATE_FLAGS_KEYWORD:
        return openExpected(false);
    case ISP_STATE_IRQ_LIST:
        if (numset_contains(is->isp_irqs, v)) {
            alert_once(2006, tok);
            return ISP_DUP_IRQ;
        }
        if (!target.hasSources)
            return ISP_OK;
        if (!numset_contains(target.irqSet, v)) {
            alert(2008, tok);
            return ISP_BAD_IRQ;
        }
        numset_add(is->isp_irqs, v);
        is->isp_irqCount++;
        return ISP_OK;
    case ISP_STATE_FLAGS_LIST: {
        ispf_t *fp = is->_flags;
        DB_ASSERT(fp != NULL);
        if (!fp)
            return ISP_OK;
        if (fp->ispf_isDefault) {
            alert(2202);
            return ISP_DEFAULT_PRIORITY;
        }
        // All ones is the no-priority answer of ispf_getPriority.
        if (ispf_countBits(fp) == 0 || fp->ispf_hasPriority || v == UINT32_MAX) {
            alert(2203);
            return ISP_PRIORITY_PLACE;
        }
        fp->ispf_priority = v;
        fp->ispf_hasPriority = 1;
        return ISP_OK;
    }
    case ISP_STATE_BASE_LIST:
        // All ones stands for a number too large for an address.
        if (v < target.vectorBase || v == UINT32_MAX) {
            alert_once(2011, tok);
            return ISP_BAD_BASE;
        }
        if (!target.hasSources)
            return ISP_OK;
        if (numset_contains(is->isp_bases, v)) {
            alert_once(2007, tok);
            return ISP_DUP_BASE;
        }
        isp_addBase(is, v);
        is->isp_baseCount++;
        return ISP_OK;
    default:
        alert_once(2009, ATTR, tok);
        return ISP_MISPLACED_NUMBER;
    }
}

int sourceName(isp_t *is, const char *tok)
{
    if (parenExpected(is->_state))
        return openExpected(false);
    if (is->_state != ISP_STATE_IRQ_LIST) {
        alert_once(2010, tok);
        return ISP_MISPLACED_SOURCE;
    }
    // isp_parseToken has already found the name, so this is a stored number and not the all-ones
    // answer. Names and numbers share isp_irqs: if a source is IRQ 8, giving both 8 and its name
    // is a duplicate.
    const uint32_t irq = isp_getINTSRC(tok);
    if (numset_contains(is->isp_irqs, irq)) {
        alert_once(2006, tok);
        return ISP_DUP_IRQ;
    }
    numset_add(is->isp_irqs, irq);
    is->isp_irqCount++;
    return ISP_OK;
}

// fields must not be empty, which isp_parseToken checks. A name with several fields does not tell
// which one is meant, and a flag must be exactly one bit wide, so both cases are refused.
int sfrFlag(isp_t *is, const char *tok, vec_t *fields)
{
    if (parenExpected(is->_state))
        return openExpected(false);
    if (is->_state != ISP_STATE_FLAGS_LIST) {
        alert_once(2205, tok);
        return ISP_MISPLACED_SFR;
    }
    if (target.hasSources)
        return ISP_OK;
    ispf_t *fp = is->_flags;
    DB_ASSERT(fp != NULL);
    if (!fp)
        return ISP_OK;
    if (vec_size(fields) > 1) {
        alert(2206, tok);
        return ISP_AMBIGUOUS_SFR;
    }
    if (fp->ispf_isDefault) {
        alert_once(2204);
        return ISP_DEFAULT_WITH_SFR;
    }
    auto *fld = static_cast<chip_sfrfld_t *>(vec_elementAt(fields, 0));
    if (fld->fld_width != 1) {
        alert(2207, fld->fld_name);
        return ISP_SFR_WIDTH;
    }
    vec_add(fp->ispf_bits, fld);
    return ISP_OK;
}

// Alerts only in the list kind that counts on this chip. Elsewhere ISP_NOT_PART tells the caller,
// without an alert, that the token does not belong to the specifier.
int unknownWord(isp_t *is, const char *tok)
{
    if (parenExpected(is->_state))
        return openExpected(false);
    if (is->_state == ISP_STATE_IRQ_LIST && target.hasSources) {
        alert(2008, tok);
        return ISP_UNKNOWN_IN_IRQ;
    }
    if (is->_state == ISP_STATE_FLAGS_LIST && !target.hasSources) {
        alert(2200, tok);
        return ISP_UNKNOWN_SFR;
    }
    return ISP_NOT_PART;
}

// Returns a separate vector, which the caller frees with vec_free. Walking it instead of the set
// lets isp_merge take groups out of the set inside its loop.
vec_t *groupsOf(const isp_t *is)
{
    return ptrset_toVector(is->isp_groups);
}

std::string numbers(numset_t *set, const char *format)
{
    std::string s;
    numset_iterBegin(set);
    while (numset_iterEnd(set, numset_iterHasNext(set))) {
        // format must take one unsigned. The longest results, a space with 4294967295 or with
        // 0xFFFFFFFF, are 11 characters and fit.
        char buf[32];
        snprintf(buf, sizeof buf, format, static_cast<unsigned>(numset_iterNext(set)));
        s += buf;
    }
    return s.empty() ? " <none>" : s;
}

} // namespace

// ------------------------------------------------------------ life cycle

isp_t *isp_new(chip_info_t *ci)
{
    DB_ASSERT(ci != NULL);
    DB_ASSERT(target.ci == NULL || target.ci == ci);
    // Only the first chip is read. A different one later trips the assert above and would be
    // judged by the first chip's tables, so isp_reset must come between two chips.
    if (ci && !target.ci)
        buildTarget(ci);
    auto *is = static_cast<isp_t *>(alloc_zeroed(sizeof(isp_t)));
    is->isp_irqs = numset_new();
    is->isp_bases = numset_new();
    is->isp_groups = ptrset_new(ispf_order);
    is->isp_unique = uniqueCounter++;
    is->isp_enabled = 1;
    is->_state = ISP_STATE_START;
    return is;
}

void isp_free(isp_t *is)
{
    if (!is)
        return;
    numset_free(is->isp_irqs);
    numset_free(is->isp_bases);
    // The specifier owns the groups in its set, so they are freed one by one before the set
    // itself. _flags adds the group of a list still open and is null otherwise.
    vec_t *groups = groupsOf(is);
    for (uint32_t i = 0; i < vec_size(groups); i++)
        freeGroup(static_cast<ispf_t *>(vec_elementAt(groups, i)));
    vec_free(groups);
    ptrset_free(is->isp_groups);
    freeGroup(is->_flags);
    free(is);
}

void isp_reset()
{
    if (target.intsrcTab)
        hash_free(target.intsrcTab);
    if (target.irqSet)
        numset_free(target.irqSet);
    // Nulling the pointers keeps a second reset from freeing the tables again. With the counters
    // back at 0, serials repeat, so specifiers from before must not be merged with later ones.
    target = {};
    uniqueCounter = 0;
    groupCounter = 0;
}

int isp_finish(isp_t *is)
{
    DB_ASSERT(is != NULL);
    if (!is)
        return ISP_NULL;
    const uint32_t s = is->_state;
    // FINISHED is set before the checks, so even a specifier cut off in mid-list takes no more
    // tokens. IRQs and bases already read from that list stay.
    is->_state = ISP_STATE_FINISHED;
    if (parenExpected(s))
        return openExpected(false);
    if (s == ISP_STATE_BASE_LIST || s == ISP_STATE_IRQ_LIST || s == ISP_STATE_FLAGS_LIST) {
        // The unclosed group is not kept.
        freeGroup(is->_flags);
        is->_flags = nullptr;
        alert(194);
        return ISP_CLOSE_EXPECTED;
    }
    return ISP_OK;
}

// The kinds are tried in a fixed order, so a source or field named like a keyword is not found. On
// a chip with IRQ 8, the tokens irq ( 8 ) take the state from START to IRQ_KEYWORD, then to
// IRQ_LIST, where 8 is stored, and back to START. After an error code the caller may go on with
// the next token.
int isp_parseToken(isp_t *is, const char *tok)
{
    DB_ASSERT(is != NULL);
    DB_ASSERT(tok != NULL);
    if (!is || !tok)
        return ISP_NULL;
    DB_ASSERT(is->_state != ISP_STATE_FINISHED);
    if (is->_state == ISP_STATE_FINISHED)
        return ISP_NULL;
    if (isNumber(tok))
        return number(is, tok);
    switch (keywordOf(tok)) {
    case KW_LOW:
        return priorityKeyword(is, tok, true);
    case KW_HIGH:
        return priorityKeyword(is, tok, false);
    case KW_IRQ:
        return listKeyword(is, tok, ISP_STATE_IRQ_KEYWORD, "irq", true);
    case KW_BASE:
        return listKeyword(is, tok, ISP_STATE_BASE_KEYWORD, "base", true);
    case KW_FLAGS:
        if (!is->isp_enabled)
            return unknownWord(is, tok);
        return listKeyword(is, tok, ISP_STATE_FLAGS_KEYWORD, "flags", false);
    case KW_DEFAULT:
        return defaultKeyword(is, tok);
    case KW_OPEN:
        return openParen(is);
    case KW_CLOSE:
        return closeParen(is);
    case KW_NONE:
        break;
    }
    if (isp_hasINTSRC(tok))
        return sourceName(is, tok);
    if (is->isp_enabled) {
        vec_t *fields = sfrFields(tok);
        if (fields && vec_size(fields))
            return sfrFlag(is, tok, fields);
    }
    return unknownWord(is, tok);
}

// Opposite priorities must be ruled out beforehand with isp_compare, since the flags are simply
// or-ed together. from is not freed here and stays with its owner, less the groups that were
// moved.
void isp_merge(isp_t *into, isp_t *from)
{
    DB_ASSERT(into != NULL);
    DB_ASSERT(from != NULL);
    if (!into || !from || into == from)
        return;
    DB_ASSERT(into->_state == ISP_STATE_START || into->_state == ISP_STATE_FINISHED);
    DB_ASSERT(from->_state == ISP_STATE_START || from->_state == ISP_STATE_FINISHED);
    DB_ASSERT((isp_compare(into, from) & ISP_CMP_PRIORITY) == ISP_CMP_OK);
    into->isp_loPriority |= from->isp_loPriority;
    into->isp_hiPriority |= from->isp_hiPriority;
    into->isp_default |= from->isp_default;
    numset_union(into->isp_irqs, from->isp_irqs);
    numset_union(into->isp_bases, from->isp_bases);
    vec_t *groups = groupsOf(from);
    for (uint32_t i = 0; i < vec_size(groups); i++) {
        auto *fp = static_cast<ispf_t *>(vec_elementAt(groups, i));
        // Refused groups stay in from and are freed with it. A moved group leaves the old set
        // before it joins the new one, so freeing both specifiers frees it once.
        if (isp_hasFlagsGroup(into, fp) || !isp_checkFlagsPriority(into, fp))
            continue;
        ptrset_remove(from->isp_groups, fp);
        ptrset_add(into->isp_groups, fp);
    }
    vec_free(groups);
}

// Differences and shared members get separate bits. IRQs {1,2} against {2,3} set both ISP_CMP_IRQ
// and ISP_CMP_IRQ_INTR, {1} against {2} only the first, and equal non-empty sets only the second.
// Priorities conflict only when opposed; one side without any is accepted.
isp_cmp_t isp_compare(const isp_t *a, const isp_t *b)
{
    if (a == b || !a || !b || isp_isEmpty(a))
        return ISP_CMP_OK;
    if (!b->isp_loPriority && !b->isp_hiPriority && !b->isp_default && numset_isEmpty(b->isp_irqs) &&
        numset_isEmpty(b->isp_bases))
        return ISP_CMP_OK;
    isp_cmp_t r = ISP_CMP_OK;
    if ((a->isp_loPriority && b->isp_hiPriority) || (a->isp_hiPriority && b->isp_loPriority))
        r |= ISP_CMP_PRIORITY;
    if (a->isp_default != b->isp_default)
        r |= ISP_CMP_DEFAULT;
    if (!numset_equals(a->isp_irqs, b->isp_irqs))
        r |= ISP_CMP_IRQ;
    if (!numset_equals(a->isp_bases, b->isp_bases))
        r |= ISP_CMP_BASE;
    if (numset_intersects(a->isp_irqs, b->isp_irqs))
        r |= ISP_CMP_IRQ_INTR;
    if (numset_intersects(a->isp_bases, b->isp_bases))
        r |= ISP_CMP_BASE_INTR;
    return r;
}

bool isp_isEmpty(const isp_t *is)
{
    return !is || (!is->isp_loPriority && !is->isp_hiPriority && !is->isp_default && numset_isEmpty(is->isp_irqs) &&
                   numset_isEmpty(is->isp_bases) && ptrset_isEmpty(is->isp_groups));
}

void isp_dump(const isp_t *is, const char *file, int line)
{
    if (!is || !(db_get_flags() & QVDEBUG_TRACE))
        return;
    tracef(file, line, "Interrupt Specifier: 0x%p", static_cast<const void *>(is));
    tracef(file, line, "\tunique     : %u", is->isp_unique);
    tracef(file, line, "\tlo pri     : %d", is->isp_loPriority);
    tracef(file, line, "\thi pri     : %d", is->isp_hiPriority);
    tracef(file, line, "\tdefault    : %d", is->isp_default);
    tracef(file, line, "\tIRQs       :%s", numbers(is->isp_irqs, " %u").c_str());
    tracef(file, line, "\tBase Addrs :%s", numbers(is->isp_bases, " 0x%X").c_str());
    tracef(file, line, "\tFlags      : %u (enabled:%d)", ptrset_size(is->isp_groups), is->isp_enabled);
    vec_t *groups = groupsOf(is);
    for (uint32_t i = 0; i < vec_size(groups); i++) {
        const auto *fp = static_cast<const ispf_t *>(vec_elementAt(groups, i));
        std::string text = "\t            ";
        for (uint32_t b = 0; b < ispf_countBits(fp); b++)
            text += std::string(" ") + ispf_getBit(fp, b)->fld_name;
        if (fp->ispf_hasPriority)
            text += " (priority: " + std::to_string(fp->ispf_priority) + ")";
        else
            text += "(priority: default)";
        tracef(file, line, "%s", text.c_str());
    }
    vec_free(groups);
}

// ------------------------------------------------------------- accessors

bool isp_isLoPriority(const isp_t *is)
{
    return is && is->isp_loPriority;
}

bool isp_isHiPriority(const isp_t *is)
{
    return is && is->isp_hiPriority;
}

void isp_setLoPriority(isp_t *is, bool enable)
{
    if (!is)
        return;
    // Low and high must not be set together: to go from one to the other, clear the old one first,
    // for instance with isp_clearPriority.
    DB_ASSERT(!is->isp_hiPriority || !enable);
    is->isp_loPriority = enable;
}

void isp_setHiPriority(isp_t *is, bool enable)
{
    if (!is)
        return;
    DB_ASSERT(!is->isp_loPriority || !enable);
    is->isp_hiPriority = enable;
}

void isp_clearPriority(isp_t *is)
{
    if (!is)
        return;
    is->isp_loPriority = 0;
    is->isp_hiPriority = 0;
}

bool isp_isDefault(const isp_t *is)
{
    return is && is->isp_default;
}

void isp_setDefault(isp_t *is, bool enable)
{
    if (is)
        is->isp_default = enable;
}

bool isp_hasIRQs(const isp_t *is)
{
    return is && !numset_isEmpty(is->isp_irqs);
}

void isp_clearIRQs(isp_t *is)
{
    if (is)
        numset_clear(is->isp_irqs);
}

void isp_irqIterBegin(isp_t *is)
{
    if (is)
        numset_iterBegin(is->isp_irqs);
}

bool isp_irqIterHasNext(const isp_t *is)
{
    return is && numset_iterHasNext(is->isp_irqs);
}

uint32_t isp_irqIterNext(isp_t *is)
{
    return is ? static_cast<uint32_t>(numset_iterNext(is->isp_irqs)) : UINT32_MAX;
}

// Wraps the loop test: while (isp_irqIterEnd(is, isp_irqIterHasNext(is))). For a null specifier
// HasNext gives false, which comes back unchanged, so the body does not run.
bool isp_irqIterEnd(isp_t *is, bool more)
{
    return is ? numset_iterEnd(is->isp_irqs, more) != 0 : more;
}

bool isp_hasBases(const isp_t *is)
{
    return is && !numset_isEmpty(is->isp_bases);
}

void isp_addBase(isp_t *is, uint32_t base)
{
    // All ones is what isp_baseIterNext returns for a null specifier, so it cannot be a member.
    // The lower bound, vectorBase, is tested by number and not here.
    DB_ASSERT(base != UINT_MAX);
    if (is && base != UINT32_MAX)
        numset_add(is->isp_bases, base);
}

void isp_baseIterBegin(isp_t *is)
{
    if (is)
        numset_iterBegin(is->isp_bases);
}

bool isp_baseIterHasNext(const isp_t *is)
{
    return is && numset_iterHasNext(is->isp_bases);
}

uint32_t isp_baseIterNext(isp_t *is)
{
    return is ? static_cast<uint32_t>(numset_iterNext(is->isp_bases)) : UINT32_MAX;
}

bool isp_baseIterEnd(isp_t *is, bool more)
{
    return is ? numset_iterEnd(is->isp_bases, more) != 0 : more;
}

bool isp_hasFlags(const isp_t *is)
{
    return is && !ptrset_isEmpty(is->isp_groups);
}

void isp_flagsIterBegin(isp_t *is)
{
    if (is)
        ptrset_iterBegin(is->isp_groups);
}

bool isp_flagsIterHasNext(const isp_t *is)
{
    return is && ptrset_iterHasNext(is->isp_groups);
}

ispf_t *isp_flagsIterNext(isp_t *is)
{
    return is ? static_cast<ispf_t *>(ptrset_iterNext(is->isp_groups)) : nullptr;
}

bool isp_flagsIterEnd(isp_t *is, bool more)
{
    return is ? ptrset_iterEnd(is->isp_groups, more) != 0 : more;
}

bool isp_getFlagsEnabled(const isp_t *is)
{
    return is && is->isp_enabled;
}

void isp_setFlagsEnabled(isp_t *is, bool enable)
{
    if (!is)
        return;
    DB_ASSERT(is->_state == ISP_STATE_START);
    if (is->_state == ISP_STATE_START)
        is->isp_enabled = enable;
}

bool isp_hasINTSRC(const char *name)
{
    return name && target.intsrcTab && hash_haskey(target.intsrcTab, name);
}

uint32_t isp_getINTSRC(const char *name)
{
    DB_ASSERT(isp_hasINTSRC(name));
    if (!isp_hasINTSRC(name))
        return UINT32_MAX;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hash_lookup(target.intsrcTab, name)) - 1);
}

// Compares by content, not by pointer: the same bits in the same order, and the same priority or
// none on both sides. Groups A,B and B,A count as different.
bool isp_hasFlagsGroup(const isp_t *is, const ispf_t *group)
{
    if (!is || !group)
        return false;
    vec_t *groups = groupsOf(is);
    bool found = false;
    for (uint32_t i = 0; !found && i < vec_size(groups); i++) {
        const auto *g = static_cast<const ispf_t *>(vec_elementAt(groups, i));
        found = g->ispf_hasPriority == group->ispf_hasPriority &&
                (!g->ispf_hasPriority || g->ispf_priority == group->ispf_priority) && ispf_equal(g, group);
    }
    vec_free(groups);
    return found;
}

// Two groups of one specifier may not share an explicit priority, while several may go without.
// group may itself be in the set, hence the pointer test. The first clash is alerted and ends the
// search.
bool isp_checkFlagsPriority(const isp_t *is, const ispf_t *group)
{
    if (!is || !group || !group->ispf_hasPriority)
        return true;
    vec_t *groups = groupsOf(is);
    bool ok = true;
    for (uint32_t i = 0; ok && i < vec_size(groups); i++) {
        const auto *g = static_cast<const ispf_t *>(vec_elementAt(groups, i));
        if (g != group && g->ispf_hasPriority && g->ispf_priority == group->ispf_priority) {
            alert(2210, ispf_toString(group), ispf_toString(g));
            ok = false;
        }
    }
    vec_free(groups);
    return ok;
}

// ----------------------------------------------------------- flags groups

bool ispf_hasPriority(const ispf_t *fp)
{
    return fp && fp->ispf_hasPriority;
}

uint32_t ispf_getPriority(const ispf_t *fp)
{
    return fp && fp->ispf_hasPriority ? fp->ispf_priority : UINT32_MAX;
}

uint32_t ispf_countBits(const ispf_t *fp)
{
    return fp ? vec_size(fp->ispf_bits) : 0;
}

chip_sfrfld_t *ispf_getBit(const ispf_t *fp, uint32_t i)
{
    DB_ASSERT(fp != NULL);
    DB_ASSERT(i < ispf_countBits(fp));
    if (i >= ispf_countBits(fp))
        return nullptr;
    return static_cast<chip_sfrfld_t *>(vec_elementAt(fp->ispf_bits, i));
}

bool ispf_hasBit(const ispf_t *fp, const chip_sfrfld_t *bit)
{
    // Fields are compared by pointer, here and in ispf_equal, so both sides must come from the
    // same chip tables.
    for (uint32_t i = 0; i < ispf_countBits(fp); i++)
        if (ispf_getBit(fp, i) == bit)
            return true;
    return false;
}

// Bits A and B with priority 3 give A,B,3. The text is interned and does not depend on the group,
// which closeGroup frees right after its alert; isp_checkFlagsPriority also needs two results at
// once.
const char *ispf_toString(const ispf_t *fp)
{
    DB_ASSERT(fp != NULL);
    if (!fp)
        return strcache_dup("");
    std::string s;
    for (uint32_t i = 0; i < ispf_countBits(fp); i++) {
        if (i)
            s += ",";
        s += ispf_getBit(fp, i)->fld_name;
    }
    if (fp->ispf_hasPriority) {
        if (!s.empty())
            s += ",";
        s += std::to_string(fp->ispf_priority);
    }
    return strcache_dup(s.c_str());
}

bool ispf_equal(const ispf_t *a, const ispf_t *b)
{
    if (a == b)
        return true;
    if (!a || !b || ispf_countBits(a) != ispf_countBits(b))
        return false;
    for (uint32_t i = 0; i < ispf_countBits(a); i++)
        if (ispf_getBit(a, i) != ispf_getBit(b, i))
            return false;
    return true;
}

// Explicit priorities come first, by ascending number and without regard to bits, then groups
// without one, by the position of their fields. A null group sorts last.
int ispf_compare(const ispf_t *a, const ispf_t *b)
{
    if (a == b)
        return 0;
    if (!a)
        return 1;
    if (!b)
        return -1;
    if (a->ispf_hasPriority != b->ispf_hasPriority)
        return a->ispf_hasPriority ? -1 : 1;
    if (a->ispf_hasPriority) {
        if (a->ispf_priority == b->ispf_priority)
            return 0;
        return a->ispf_priority < b->ispf_priority ? -1 : 1;
    }
    const uint32_t na = ispf_countBits(a), nb = ispf_countBits(b);
    // An empty group sorts before one with bits. Leaving here also keeps na - 1 and nb - 1 below
    // from wrapping round.
    if (!na || !nb)
        return static_cast<int>(na) - static_cast<int>(nb);
    // Address and bit position become one number: address 0x10, bit 3 gives 16 * 8 + 3 = 131.
    auto key = [](const chip_sfrfld_t *f) { return static_cast<int64_t>(f->fld_address) * 8 + f->fld_bitpos; };
    // The shorter list is continued with its own last field. Keys {5} against {5,7} tie at first,
    // then 5 against 7 gives -1; {5} against {5,3} gives 1.
    for (uint32_t i = 0; i < (na > nb ? na : nb); i++) {
        const int64_t ka = key(ispf_getBit(a, i < na ? i : na - 1));
        const int64_t kb = key(ispf_getBit(b, i < nb ? i : nb - 1));
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    return 0;
}

// Comparison for isp_groups, called with pointers to the stored pointers. Groups that ispf_compare
// finds equal are told apart by serial, so two distinct groups do not compare as one.
int ispf_order(const void *a, const void *b)
{
    const ispf_t *fa = *static_cast<ispf_t *const *>(a);
    const ispf_t *fb = *static_cast<ispf_t *const *>(b);
    const int c = ispf_compare(fa, fb);
    if (c || !fa || !fb)
        return c;
    return fa->ispf_serial < fb->ispf_serial ? -1 : fa->ispf_serial > fb->ispf_serial ? 1 : 0;
}
