// Warning control: per-number states on a stack of maps, the message-disable
// list, and the -Werror / -Wno-error settings with the options that pass
// them on to other programs.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "alert.h"
#include "alert_internal.h"
#include "numset.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

// Maps indexed by message number, holding alert_state_t values; only the
// top one counts.
vec_t *state_stack;

// Every pointer is allocated together by settings(), so a null promote means that no list exists
// yet. A number sits in at most one of the two sets, because werr_option() adds it to one and
// removes it from the other.
struct werr_t {
    numset_t *promote;
    numset_t *exempt;
    // Selects which set werr_isError() consults: exempt when true, promote when false.
    bool all;
    vec_t *seen;    // as recorded for the C99 front end
    vec_t *forward; // for the passes
};
werr_t werr;

// Creates the stack with one empty map on first use. The pop operation keeps the last map, so
// there is a top to return until alert_control_reset() drops the whole stack.
vec_t *top_map()
{
    if (!state_stack) {
        state_stack = vec_new();
        vec_add(state_stack, vec_new());
    }
    return static_cast<vec_t *>(vec_top(state_stack));
}

// The state is stored as an integer in the pointer slot, so the map's entries own no memory.
void set_state(vec_t *map, unsigned n, unsigned state)
{
    // Beyond the catalogue's numbers nothing is ever issued.
    if (n <= ALERT_MAX_NUMBER)
        vec_setAt(map, reinterpret_cast<void *>(static_cast<uintptr_t>(state)), n);
}

// Every catalogued number of a kind selected by the predicate gets state.
template <typename Pred> void set_states_by_kind(Pred selected, unsigned state)
{
    const vec_t *kinds = alert_kind_table();
    vec_t *map = top_map();
    // The index is the message number itself. A null table ends the loop at once, and null entries
    // are numbers without a message.
    for (uint32_t n = 0; kinds && n < vec_size(kinds); n++) {
        const alert_msg_t *e = static_cast<const alert_msg_t *>(vec_elementAt(kinds, n));
        if (e && selected(e->kind))
            set_state(map, n, state);
    }
}

werr_t &settings()
{
    if (!werr.promote) {
        werr.promote = numset_new();
        werr.exempt = numset_new();
        werr.seen = vec_new();
        werr.forward = vec_new();
    }
    return werr;
}

void add_option(vec_t *list, const char *text)
{
    // The list keeps the cached copy, because callers pass text from temporary strings that are
    // gone after the call.
    vec_add(list, const_cast<char *>(strcache_dup(text)));
}

struct werr_name_t {
    const char *name;
    bool promotes;
};
const werr_name_t WERR_NAMES[] = {{"Werror", true}, {"Wno-error", false}};

// The option name at s (after the dashes), when it ends there or at "=".
const werr_name_t *werr_name(const char *s)
{
    for (const werr_name_t &w : WERR_NAMES) {
        size_t len = strlen(w.name);
        // Testing the character after the name rejects longer words: "Werrors" does not match,
        // while "werror=5" does.
        if (strncasecmp(s, w.name, len) == 0 && (s[len] == '\0' || s[len] == '='))
            return &w;
    }
    return nullptr;
}

// The message number a value names, from its leading digits; 0 when it has
// none or names no possible message.
unsigned value_number(const char *value, bool &trailing)
{
    unsigned n = 0;
    const char *p = value;
    for (; isdigit(static_cast<unsigned char>(*p)); p++) {
        n = n * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so n is at most 10000 before the next multiplication and
        // cannot overflow. "10001" passes 1000, reaches 10001 and yields 0.
        if (n > ALERT_MAX_NUMBER)
            return 0;
    }
    // "111-D" yields 111 with trailing set; the caller decides whether that matters.
    trailing = *p != '\0';
    return n;
}

void report_bad_identifier()
{
    alert_noloc(1606);
}

} // namespace

// The op is either a state to store for n in the top map, or an operation on the stack or the top
// map that does not use n.
void alert_state_op(unsigned n, unsigned op)
{
    switch (op) {
    case ALERT_STATE_DEFAULT:
    case ALERT_STATE_DISABLED:
    case ALERT_STATE_OFF:
    case ALERT_STATE_AS_WARNING:
    case ALERT_STATE_AS_ERROR:
    case ALERT_STATE_OFF_LIST:
        set_state(top_map(), n, op);
        break;
    case ALERT_OP_PUSH:
    {
        // The copy starts with the current states. Later changes touch the copy alone, so a pop
        // brings back the states from before the push.
        vec_t *copy = vec_copy(top_map()); // makes the stack when needed
        vec_add(state_stack, copy);
        break;
    }
    case ALERT_OP_POP:
        // The bottom map stays, so a pop without a matching push changes nothing.
        if (state_stack && vec_size(state_stack) > 1)
            vec_free(static_cast<vec_t *>(vec_pop(state_stack)));
        break;
    case ALERT_OP_DISABLE_ALL:
        set_states_by_kind([](uint32_t k) { return k == ALERT_MESSAGE || k == ALERT_WARNING; },
                           ALERT_STATE_DISABLED);
        break;
    case ALERT_OP_OFF_ALL:
        set_states_by_kind([](uint32_t k) { return k != ALERT_FATAL; }, ALERT_STATE_OFF);
        break;
    case ALERT_OP_CLEAR:
        // Empties the top map; maps saved below it by a push keep their states.
        vec_clear(top_map());
        break;
    case ALERT_OP_DISABLE_MESSAGES:
        set_states_by_kind([](uint32_t k) { return k == ALERT_MESSAGE; }, ALERT_STATE_DISABLED);
        break;
    default:
        break;
    }
}

alert_state_t alert_get_state(unsigned n)
{
    // A query does not create the stack; without one, no state has been set.
    if (!state_stack)
        return ALERT_STATE_DEFAULT;
    const vec_t *map = static_cast<const vec_t *>(vec_top(state_stack));
    return static_cast<alert_state_t>(reinterpret_cast<uintptr_t>(vec_elementAt(map, n)));
}

// Takes numbers separated by commas, each optionally followed by ":off". "111,223:off" disables
// 111 and gives 223 ALERT_STATE_OFF_LIST. A list whose first character is "0" disables all
// messages and warnings instead.
void alert_disable_list(const char *text)
{
    if (!text || !*text)
        return;
    if (text[0] == '0') {
        alert_state_op(0, ALERT_OP_DISABLE_ALL);
        return;
    }
    for (const char *p = text; *p;) {
        char *end;
        long n = strtol(p, &end, 10);
        // The range is tested while n is still signed and long, before the cast could turn a
        // negative or huge value into another number. Entries without digits are skipped.
        if (end != p && n >= 0 && n <= static_cast<long>(ALERT_MAX_NUMBER))
            alert_state_op(static_cast<unsigned>(n),
                           strncasecmp(end, ":off", 4) == 0 ? ALERT_STATE_OFF_LIST : ALERT_STATE_DISABLED);
        // Searches from the start of the entry, so whatever follows the number is passed over and
        // the loop moves on even when strtol read nothing.
        p += strcspn(p, ",");
        if (*p)
            p++;
    }
}

// Accepts one or more leading dashes and looks at the name alone; "-Werror=abc" is an option here,
// and werr_option() judges its value.
bool werr_isOption(const char *str)
{
    if (!str || *str != '-')
        return false;
    while (*str == '-')
        str++;
    return werr_name(str) != nullptr;
}

int werr_option(const char *str, int forwarding)
{
    DB_ASSERT(werr_isOption(str));
    if (!werr_isOption(str))
        return 0;
    werr_t &w = settings();
    while (*str == '-')
        str++;
    const werr_name_t *name = werr_name(str);
    // Built from the table's spelling, not the user's: "--WERROR=5" becomes "-Werror=5", and one
    // more dash is added for the forward list.
    std::string seen = std::string("-") + name->name;
    const char *value = str + strlen(name->name);
    if (!*value || strcasecmp(value, "=all") == 0) {
        // The number sets are left as they are, so "-Wno-error" after "-Werror=111" still leaves
        // 111 an error.
        w.all = name->promotes;
        add_option(w.seen, (seen + (*value ? "=all" : "")).c_str());
        add_option(w.forward, ("-" + seen).c_str());
        return 1;
    }
    value++; // the "="
    seen += "=";
    if (!*value) {
        report_bad_identifier();
        add_option(w.seen, seen.c_str());
        return forwarding;
    }
    bool trailing = false;
    unsigned n = value_number(value, trailing);
    if (!n) {
        // When forwarding, an unknown value is accepted silently, since another program may
        // understand it.
        if (!forwarding)
            report_bad_identifier();
        add_option(w.seen, (seen + value).c_str());
        return forwarding ? 1 : 0;
    }
    numset_add(name->promotes ? w.promote : w.exempt, n);
    // The latest option for a number wins, whichever set held it before.
    numset_remove(name->promotes ? w.exempt : w.promote, n);
    add_option(w.forward, ("-" + seen + value).c_str());
    if (trailing && !forwarding)
        report_bad_identifier();
    return 1;
}

bool werr_isError(unsigned n)
{
    if (!werr.promote)
        return false;
    // With "-Werror -Wno-error=111", 111 is in exempt and stays as it is, while other numbers
    // become errors.
    return werr.all ? !numset_contains(werr.exempt, n) : numset_contains(werr.promote, n);
}

// The list belongs to the settings and is freed by alert_control_reset(); callers must not keep it
// beyond that.
vec_t *werr_forwardOptions()
{
    return settings().forward;
}

vec_t *werr_options()
{
    return settings().seen;
}

void alert_control_reset()
{
    if (state_stack) {
        while (vec_size(state_stack))
            vec_free(static_cast<vec_t *>(vec_pop(state_stack)));
        vec_free(state_stack);
        state_stack = nullptr;
    }
    // One test covers all the lists, since settings() allocates them together.
    if (werr.promote) {
        numset_free(werr.promote);
        numset_free(werr.exempt);
        vec_free(werr.seen);
        vec_free(werr.forward);
    }
    // Nulls the freed pointers and clears the all flag, so the next settings() call allocates
    // afresh.
    werr = werr_t();
}
