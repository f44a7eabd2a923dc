// Warning control: per-number states and their stack, the message-disable
// list, and -Werror / -Wno-error with the options passed on to passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert.h"
#include "alert_fixture.h"

namespace {

// Catalogue entries the cases use.
constexpr unsigned WARNING = 759;  // level 0
constexpr unsigned WARNING8 = 1393; // level 8
constexpr unsigned ERROR = 876;
constexpr unsigned MESSAGE = 1492;
constexpr unsigned FATAL = 296;

// Copies the texts, so that lists compare by content rather than by pointer.
std::vector<std::string> strings(const vec_t *v)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(static_cast<const char *>(vec_elementAt(v, i)));
    return out;
}

using WarningControl = AlertFixture;

// An entry is a number with an optional suffix: alone it disables, with ":off" in either case, or
// a word starting with it, it selects the stronger off-list state. A "0" disables warnings and
// messages but leaves errors and fatal errors alone.
TEST_F(WarningControl, DisableList)
{
    const struct {
        const char *list;
        std::vector<std::pair<unsigned, alert_state_t>> states;
    } cases[] = {
        {"1234,520:off", {{1234, ALERT_STATE_DISABLED}, {520, ALERT_STATE_OFF_LIST}, {876, ALERT_STATE_DEFAULT}}},
        {"520:OFF,876:offline", {{520, ALERT_STATE_OFF_LIST}, {876, ALERT_STATE_OFF_LIST}}},
        {"0", {{WARNING, ALERT_STATE_DISABLED}, {MESSAGE, ALERT_STATE_DISABLED}, {ERROR, ALERT_STATE_DEFAULT},
               {FATAL, ALERT_STATE_DEFAULT}}},
        {"012,876:off", {{WARNING, ALERT_STATE_DISABLED}, {ERROR, ALERT_STATE_DEFAULT}}}, // only the "0" counts
        {"", {{WARNING, ALERT_STATE_DEFAULT}}},
        {nullptr, {{WARNING, ALERT_STATE_DEFAULT}}},
        // Numbers that name no message are passed over, the rest still counts.
        {"-5,99999999999,10001,abc,,:off,520", {{520, ALERT_STATE_DISABLED}, {10000, ALERT_STATE_DEFAULT}}},
    };
    for (const auto &c : cases) {
        // States outlive a call, so without a restart one list would show through in the next
        // case.
        restart();
        alert_disable_list(c.list);
        for (const auto &[n, state] : c.states)
            EXPECT_EQ(alert_get_state(n), state) << (c.list ? c.list : "(null)") << ": " << n;
    }
    // Malformed entries are skipped silently.
    EXPECT_TRUE(captured.empty());
}

TEST_F(WarningControl, StatesChangeHowANumberIsIssued)
{
    // The threshold does not alter what alert_lookup reports: a level 8 warning in the default
    // state is still ALERT_WARNING here.
    set_warnlevel(4);
    // Disabling silences warnings and messages only. The two off states silence errors as well,
    // but no state silences a fatal error. The as-error state promotes warnings and leaves
    // messages as they are.
    const struct {
        unsigned number;
        unsigned state;
        unsigned kind; // ALERT_SUPPRESSED: nothing printed
        int level;
    } cases[] = {
        {WARNING8, ALERT_STATE_DEFAULT, ALERT_WARNING, 8},
        {WARNING8, ALERT_STATE_DISABLED, ALERT_SUPPRESSED, 8},
        {MESSAGE, ALERT_STATE_DISABLED, ALERT_SUPPRESSED, 0},
        {ERROR, ALERT_STATE_DISABLED, ALERT_ERROR, 0},
        {FATAL, ALERT_STATE_DISABLED, ALERT_FATAL, 0},
        {ERROR, ALERT_STATE_OFF, ALERT_SUPPRESSED, 0},
        {FATAL, ALERT_STATE_OFF, ALERT_FATAL, 0},
        {ERROR, ALERT_STATE_OFF_LIST, ALERT_SUPPRESSED, 0},
        {MESSAGE, ALERT_STATE_OFF_LIST, ALERT_SUPPRESSED, 0},
        {FATAL, ALERT_STATE_OFF_LIST, ALERT_FATAL, 0},
        {ERROR, ALERT_STATE_AS_WARNING, ALERT_WARNING, 4}, // at the threshold, so shown
        {WARNING8, ALERT_STATE_AS_WARNING, ALERT_WARNING, 8},
        {WARNING8, ALERT_STATE_AS_ERROR, ALERT_ERROR, 8},
        {ERROR, ALERT_STATE_AS_ERROR, ALERT_ERROR, 0},
        {MESSAGE, ALERT_STATE_AS_ERROR, ALERT_MESSAGE, 0},
    };
    for (const auto &c : cases) {
        // One function serves two uses: a state applies to the number given, while an operation
        // code acts on the whole map or the stack of maps.
        alert_state_op(c.number, c.state);
        alert_msg_t m = alert_lookup(c.number);
        EXPECT_EQ(m.kind, c.kind) << c.number << " in state " << c.state;
        // The level matters for warnings alone; in other rows the column is not checked.
        if (m.kind == ALERT_WARNING) {
            EXPECT_EQ(m.level, c.level) << c.number << " in state " << c.state;
        }
        // Several rows use the same number, so each puts back the default before the next.
        alert_state_op(c.number, ALERT_STATE_DEFAULT);
    }

    alert_state_op(ERROR, ALERT_STATE_AS_WARNING);
    // The result says whether something was printed. As a warning, 876 gets level 4, which the
    // threshold of 4 lets through.
    EXPECT_EQ(alert(ERROR), 1);
    alert_state_op(WARNING8, ALERT_STATE_DISABLED);
    EXPECT_EQ(alert(WARNING8), 0);
    EXPECT_EQ(captured, std::vector<std::string>{"(876) syntax error (warning)\n"});
    // An error issued as a warning no longer counts as an error.
    EXPECT_EQ(alert_has_errors(), 0);
}

TEST_F(WarningControl, PushAndPop)
{
    alert_state_op(WARNING, ALERT_OP_POP); // one map: nothing happens
    alert_state_op(WARNING, ALERT_STATE_DISABLED);
    alert_state_op(0, ALERT_OP_POP);
    EXPECT_EQ(alert_get_state(WARNING), ALERT_STATE_DISABLED);

    // A push copies the current map to the top, and later changes touch only that copy.
    alert_state_op(0, ALERT_OP_PUSH);
    EXPECT_EQ(alert_get_state(WARNING), ALERT_STATE_DISABLED); // the copy holds the states
    alert_state_op(WARNING, ALERT_STATE_AS_ERROR);
    alert_state_op(ERROR, ALERT_STATE_OFF);
    alert_state_op(0, ALERT_OP_PUSH);
    // Clears the top map alone; the two below keep their states, as the pops show.
    alert_state_op(0, ALERT_OP_CLEAR);
    EXPECT_EQ(alert_get_state(WARNING), ALERT_STATE_DEFAULT);
    // Back to the second map, where the warning was made an error and the error was switched off.
    alert_state_op(0, ALERT_OP_POP);
    EXPECT_EQ(alert_get_state(WARNING), ALERT_STATE_AS_ERROR);
    EXPECT_EQ(alert_get_state(ERROR), ALERT_STATE_OFF);
    // Back to the bottom map. It never saw the change to ERROR, so that is at its default again.
    alert_state_op(0, ALERT_OP_POP);
    EXPECT_EQ(alert_get_state(WARNING), ALERT_STATE_DISABLED);
    EXPECT_EQ(alert_get_state(ERROR), ALERT_STATE_DEFAULT);
    alert_state_op(0, ALERT_OP_POP);
    EXPECT_EQ(alert_get_state(WARNING), ALERT_STATE_DISABLED); // the bottom map stays
}

TEST_F(WarningControl, OperationsOverTheWholeCatalogue)
{
    const struct {
        unsigned op;
        alert_state_t warning, message, error, fatal;
    } cases[] = {
        {ALERT_OP_DISABLE_ALL, ALERT_STATE_DISABLED, ALERT_STATE_DISABLED, ALERT_STATE_DEFAULT, ALERT_STATE_DEFAULT},
        {ALERT_OP_OFF_ALL, ALERT_STATE_OFF, ALERT_STATE_OFF, ALERT_STATE_OFF, ALERT_STATE_DEFAULT},
        {ALERT_OP_DISABLE_MESSAGES, ALERT_STATE_DEFAULT, ALERT_STATE_DISABLED, ALERT_STATE_DEFAULT,
         ALERT_STATE_DEFAULT},
        {12, ALERT_STATE_DEFAULT, ALERT_STATE_DEFAULT, ALERT_STATE_DEFAULT, ALERT_STATE_DEFAULT}, // no such op
    };
    for (const auto &c : cases) {
        alert_state_op(0, ALERT_OP_CLEAR);
        // The number is ignored for these operations: WARNING is passed, yet OFF_ALL also changes
        // MESSAGE and ERROR.
        alert_state_op(WARNING, c.op);
        EXPECT_EQ(alert_get_state(WARNING), c.warning) << c.op;
        EXPECT_EQ(alert_get_state(MESSAGE), c.message) << c.op;
        EXPECT_EQ(alert_get_state(ERROR), c.error) << c.op;
        EXPECT_EQ(alert_get_state(FATAL), c.fatal) << c.op;
        // Operations over everything touch catalogued numbers only.
        EXPECT_EQ(alert_get_state(3000), ALERT_STATE_DEFAULT) << c.op; // not catalogued
    }
    alert_state_op(20000, ALERT_STATE_DISABLED); // no message: ignored
    EXPECT_EQ(alert_get_state(20000), ALERT_STATE_DEFAULT);
}

// One or more dashes, then the option name in any case, then the end or "=". What follows the "="
// is not judged here, so "-Werror=" counts as an option although werr_option reports it.
TEST_F(WarningControl, RecognisedOptions)
{
    const struct {
        const char *arg;
        bool option;
    } cases[] = {
        {"-Werror", true},       {"--Werror", true},      {"---WERROR=ALL", true}, {"-wno-ERROR", true},
        {"-Wno-error=5", true},  {"-Werror=", true},      {"-Werrors", false},     {"-Werror5", false},
        {"Werror", false},       {"-Wno-err", false},     {"-W", false},           {"-", false},
        {"", false},             {nullptr, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(werr_isOption(c.arg), c.option) << (c.arg ? c.arg : "(null)");
}

// Accepted options are passed on with two dashes, and "=all" is dropped as the plain form means
// the same. Options without a number are also recorded as seen, with one dash and in lower case.
TEST_F(WarningControl, OptionValues)
{
    const std::string no_id = "(1606) w[no-]error option has been passed an invalid or missing message identifier\n";
    // With forwarding on, a value that is not a number, such as "abc", is accepted without a
    // report, though it is not passed on. An empty value is reported either way, and forwarding
    // changes only the result, from 0 to 1. "12x" starts with a number, so it is accepted and
    // passed on as written, with a report only when not forwarding.
    const struct {
        const char *arg;
        int forwarding;
        int result;
        bool reported; // message 1606
        std::vector<std::string> seen, forward;
    } cases[] = {
        {"-Werror", 0, 1, false, {"-Werror"}, {"--Werror"}},
        {"---WERROR=ALL", 0, 1, false, {"-Werror=all"}, {"--Werror"}},
        {"--wno-error", 0, 1, false, {"-Wno-error"}, {"--Wno-error"}},
        {"-Wno-error=All", 1, 1, false, {"-Wno-error=all"}, {"--Wno-error"}},
        {"-Werror=1393", 0, 1, false, {}, {"--Werror=1393"}},
        {"-Wno-error=1393", 1, 1, false, {}, {"--Wno-error=1393"}},
        {"-Werror=12x", 0, 1, true, {}, {"--Werror=12x"}},
        {"-Werror=12x", 1, 1, false, {}, {"--Werror=12x"}},
        {"-Werror=", 0, 0, true, {"-Werror="}, {}},
        {"-Werror=", 1, 1, true, {"-Werror="}, {}},
        {"-Wno-error=", 0, 0, true, {"-Wno-error="}, {}},
        {"-Werror=abc", 0, 0, true, {"-Werror=abc"}, {}},
        {"-Werror=abc", 1, 1, false, {"-Werror=abc"}, {}},
        {"-Wno-error=unused", 1, 1, false, {"-Wno-error=unused"}, {}},
        {"-Werror=0", 0, 0, true, {"-Werror=0"}, {}},
        {"-Werror=-5", 0, 0, true, {"-Werror=-5"}, {}},
        {"-Werror=99999999999999999999", 0, 0, true, {"-Werror=99999999999999999999"}, {}},
        {"-Wno-error=10001", 0, 0, true, {"-Wno-error=10001"}, {}},
        {"-Wfoo", 0, 0, false, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.arg) + " forwarding " + std::to_string(c.forwarding));
        restart();
        // The reports of the case before must not count for this one.
        captured.clear();
        EXPECT_EQ(werr_option(c.arg, c.forwarding), c.result);
        EXPECT_EQ(captured, c.reported ? std::vector<std::string>{no_id} : std::vector<std::string>{});
        // Message 1606 is an error, so each report also sets the error flag.
        EXPECT_EQ(alert_has_errors(), c.reported ? 1 : 0);
        EXPECT_EQ(strings(werr_options()), c.seen);
        EXPECT_EQ(strings(werr_forwardOptions()), c.forward);
    }
}

TEST_F(WarningControl, BadIdentifierIsReportedWithoutLocation)
{
    uint32_t line = 4;
    set_alert_location("a.c", &line, nullptr, nullptr);
    EXPECT_EQ(werr_option("-Werror=x", 0), 0);
    // With formats on, the second report ends in "(error)" but still names no place.
    set_use_formats(1);
    EXPECT_EQ(werr_option("-Wno-error=", 1), 1);
    EXPECT_EQ(captured, (std::vector<std::string>{
                            "(1606) w[no-]error option has been passed an invalid or missing message identifier\n",
                            "(1606) w[no-]error option has been passed an invalid or missing message identifier "
                            "(error)\n"}));
}

// The promoted warnings among a few numbers.
std::vector<unsigned> promoted()
{
    // Filled in the order 759, 1393, 520, which the expected lists must follow.
    std::vector<unsigned> out;
    for (unsigned n : {WARNING, WARNING8, 520u})
        if (werr_isError(n))
            out.push_back(n);
    return out;
}

TEST_F(WarningControl, PromotionAndExemption)
{
    // An exemption by number outlasts a plain "-Werror", whichever comes first. For one number the
    // later option wins: "-Wno-error=759" followed by "-Werror=759" promotes it. A plain
    // "-Wno-error" takes back only the plain "-Werror", not numbers named singly.
    const struct {
        std::vector<const char *> options;
        std::vector<unsigned> promoted;
    } cases[] = {
        {{}, {}},
        {{"-Werror"}, {WARNING, WARNING8, 520}},
        {{"-Werror", "-Wno-error=1393"}, {WARNING, 520}},
        {{"-Werror=759", "-Wno-error"}, {WARNING}}, // clearing "all" keeps the numbers
        {{"-Werror=759", "-Werror=520", "-Wno-error=759"}, {520}},
        {{"-Wno-error=759", "-Werror=759"}, {WARNING}},
        {{"-Wno-error=1393", "-Werror"}, {WARNING, 520}},
        {{"-Werror", "-Wno-error"}, {}},
    };
    for (const auto &c : cases) {
        // Options add up, so each case needs a fresh start.
        restart();
        for (const char *o : c.options)
            EXPECT_EQ(werr_option(o, 0), 1) << o;
        EXPECT_EQ(promoted(), c.promoted) << c.options.size() << " options from " << (c.options.empty() ? "" : c.options[0]);
    }
    EXPECT_TRUE(captured.empty());
}

TEST_F(WarningControl, PromotedWarningsAreIssuedAsErrors)
{
    // All warnings become errors except 1393, which keeps its "(warning)" ending below; 759 is
    // printed just like the real error 876.
    EXPECT_EQ(werr_option("-Werror", 0), 1);
    EXPECT_EQ(werr_option("-Wno-error=1393", 0), 1);
    alert(WARNING);
    alert(WARNING8, "3");
    alert(ERROR);
    alert(MESSAGE);
    EXPECT_EQ(captured, (std::vector<std::string>{
                            "(759) expression generates no code\n",
                            "(1393) possible hardware stack overflow detected; estimated stack depth: 3 (warning)\n",
                            "(876) syntax error\n",
                            "using updated 32-bit floating-point libraries; improved accuracy might increase code "
                            "size\n"}));
    // A number's state applies after the promotion.
    alert_state_op(WARNING, ALERT_STATE_DISABLED);
    // Disabling does not affect errors, and by then the warning is one, so it is still issued.
    EXPECT_EQ(alert_lookup(WARNING).kind, ALERT_ERROR);
    alert_state_op(WARNING, ALERT_STATE_AS_WARNING);
    // The as-warning state does act on errors and so undoes the promotion.
    EXPECT_EQ(alert_lookup(WARNING).kind, ALERT_WARNING);
}

TEST_F(WarningControl, ForwardedOptionsGiveAPassTheSameSettings)
{
    // "-Werror=abc" is accepted because forwarding is on, but it is missing from the forwarded
    // list.
    const std::vector<const char *> given = {"-Werror", "-Wno-error=1393", "-Werror=abc", "-Werror=520",
                                             "-Wno-error", "-Wno-error=759"};
    for (const char *o : given)
        EXPECT_EQ(werr_option(o, 1), 1) << o;
    std::vector<std::string> forward = strings(werr_forwardOptions());
    EXPECT_EQ(forward, (std::vector<std::string>{"--Werror", "--Wno-error=1393", "--Werror=520", "--Wno-error",
                                                 "--Wno-error=759"}));
    // The plain "-Werror" is cleared by "-Wno-error", while 1393 and 759 are exempt; only 520,
    // named by number, remains.
    std::vector<unsigned> driver = promoted();
    EXPECT_EQ(driver, std::vector<unsigned>{520});

    // The pass that receives them.
    restart();
    for (const std::string &o : forward) {
        EXPECT_TRUE(werr_isOption(o.c_str())) << o;
        // Forwarding is off here, so an unusable option in the list would be reported and fail the
        // test.
        EXPECT_EQ(werr_option(o.c_str(), 0), 1) << o;
    }
    EXPECT_EQ(promoted(), driver);
    // What the pass would hand on is identical, so the settings survive a further step too.
    EXPECT_EQ(strings(werr_forwardOptions()), forward);
    EXPECT_TRUE(captured.empty());
}

TEST_F(WarningControl, NoSettingsNoPromotion)
{
    EXPECT_FALSE(werr_isError(WARNING));
    EXPECT_TRUE(strings(werr_forwardOptions()).empty());
    EXPECT_TRUE(strings(werr_options()).empty());
    // Asked a second time because fetching the empty lists must not switch promotion on.
    EXPECT_FALSE(werr_isError(WARNING));
    EXPECT_EQ(alert_lookup(WARNING).kind, ALERT_WARNING);
}

} // namespace
