// The option table of qv8-cc and zep-as in its order (the help lists it in
// this order, and of two records with one key the first is registered), with
// the handlers that translate each option for ZEP and QEL devices.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "options.h"
#include "osdep.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// What a row gives for a QEL device when that is one of the common rules.
enum qel_rule_t { Q_FWD, Q_1428, Q_NONE };

// CC_KIND_ZEP serves as a mask here, so each ZEP kind passes, while QEL is tested by equality
// elsewhere. For CC_KIND_NONE both tests fail, which is why handlers with just these two branches
// do nothing before a device is known.
bool zep(int kind)
{
    return (kind & CC_KIND_ZEP) != 0;
}

void add(vec_t *v, const char *s)
{
    vec_add(v, const_cast<char *>(strcache_dup(s)));
}

bool starts(const char *s, const char *prefix)
{
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

// Reports the option and returns; the option is dropped but the walk goes on.
void not_supported(const char *arg)
{
    alert_noloc(1428, arg);
}

// A missing value ends the program.
[[noreturn]] void bad_syntax_end(const char *arg)
{
    alert_noloc(1195, arg);
    cleanup(1);
}

// Applies one of the common rules: forward unchanged, report with 1428, or drop silently for
// Q_NONE. In spite of its name it also serves the ZEP side through zep_rule. The 0 it returns is
// the number of following arguments taken, as with the handlers.
int qel_rule(const char *arg, vec_t *out, qel_rule_t rule)
{
    if (rule == Q_FWD)
        add(out, arg);
    else if (rule == Q_1428)
        not_supported(arg);
    return 0;
}

// The argument after index, consumed; fatal 2041 naming opt when there is none.
const char *next_arg(vec_t *argv, uint32_t index, const char *opt)
{
    if (index + 1 >= vec_size(argv)) {
        alert_noloc(2041, opt);
        cleanup(1);
    }
    // The value is taken as it stands, even with a leading dash, so "-o -c" names "-c" as the
    // output. Callers for which a dash means "no value" test that themselves. A caller that uses
    // the value must return 1, or the walk would read it again as an argument of its own.
    return static_cast<const char *>(vec_elementAt(argv, index + 1));
}

// The text from the "=" on; the program ends when nothing follows it.
const char *value_of(const char *arg)
{
    const char *eq = strchr(arg, '=');
    if (!eq || !eq[1])
        bad_syntax_end(arg);
    // The "=" stays in the result so that formats like "--stack%s" need none of their own:
    // "-mstack=x" gives "--stack=x". Callers that want the bare value add 1, which is valid
    // because at least one character follows.
    return eq;
}

// Decides by prefix alone: "-mno-plib" gives "-" and "-mplib" gives "+". A new positive option
// whose name happened to begin with "-mno" or "-fno" would be read as negated.
const char *sign_of(const char *arg)
{
    return starts(arg, "-mno") || starts(arg, "-fno") ? "-" : "+";
}

// For ZEP the strings of zepOut are added in order up to the null that ends the array, and the
// text of arg plays no part. For QEL the rule q applies to arg itself.
int fixed_rule(int kind, const char *arg, vec_t *out, const char *const *zepOut, qel_rule_t q)
{
    if (zep(kind)) {
        for (const char *const *z = zepOut; *z; z++)
            add(out, *z);
        return 0;
    }
    return kind == CC_KIND_QEL ? qel_rule(arg, out, q) : 0;
}

// Both device families use the same three rules here, z for ZEP and q for QEL, for rows that need
// no text of their own.
int zep_rule(int kind, const char *arg, vec_t *out, qel_rule_t z, qel_rule_t q)
{
    if (zep(kind))
        return qel_rule(arg, out, z);
    return kind == CC_KIND_QEL ? qel_rule(arg, out, q) : 0;
}

// The format gets the value with its "=", so "-mrom=0-7ff" and "--rom%s" give "--rom=0-7ff". A
// missing value ends the program for ZEP; the QEL branch does not look at the value.
int value_rule(int kind, const char *arg, vec_t *out, const char *format, qel_rule_t q)
{
    if (zep(kind)) {
        add(out, strcache_printf(format, value_of(arg)));
        return 0;
    }
    return kind == CC_KIND_QEL ? qel_rule(arg, out, q) : 0;
}

// The format takes the sign, and withValue the sign and the text after "=". With the -mivt row,
// "-mivt=0x200" gives "--runtime=+ivt:0x200" and "-mno-ivt" gives "--runtime=-ivt". Rows that pass
// a null withValue use the plain format whether or not a value follows.
int sign_rule(int kind, const char *arg, vec_t *out, const char *format, const char *withValue, qel_rule_t q)
{
    if (zep(kind)) {
        const char *eq = withValue ? strchr(arg, '=') : nullptr;
        add(out, eq ? strcache_printf(withValue, sign_of(arg), eq + 1) : strcache_printf(format, sign_of(arg)));
        return 0;
    }
    return kind == CC_KIND_QEL ? qel_rule(arg, out, q) : 0;
}

// The argument vector and the index stay unnamed, because the rows built with these macros never
// take a following argument.
#define HANDLER_ARGS int kind, const char *arg, vec_t *out, vec_t *, uint32_t
// A lambda without captures converts to the plain function pointer a record holds, so one table
// row can carry its own handler. The null appended to the array is the end that fixed_rule looks
// for. The list is variadic since a row may need several options, as -nostdlib does.
#define FIXED(q, ...) \
    [](HANDLER_ARGS) -> int { \
        static const char *const z[] = {__VA_ARGS__, nullptr}; \
        return fixed_rule(kind, arg, out, z, q); \
    }
// In this macro and the next two the name states the ZEP treatment and the parameter the QEL one:
// Z1428(Q_FWD) on -C reports the option for ZEP and forwards it for QEL.
#define ZNONE(q) [](HANDLER_ARGS) -> int { return zep_rule(kind, arg, out, Q_NONE, q); }
#define ZFWD(q) [](HANDLER_ARGS) -> int { return zep_rule(kind, arg, out, Q_FWD, q); }
#define Z1428(q) [](HANDLER_ARGS) -> int { return zep_rule(kind, arg, out, Q_1428, q); }
// The format goes to strcache_printf with a single string argument in VALUE and SIGN rows, so it
// must hold exactly one %s; fv in SIGNEQ must hold two, sign first.
#define VALUE(f, q) [](HANDLER_ARGS) -> int { return value_rule(kind, arg, out, f, q); }
#define SIGN(f, q) [](HANDLER_ARGS) -> int { return sign_rule(kind, arg, out, f, nullptr, q); }
#define SIGNEQ(f, fv, q) [](HANDLER_ARGS) -> int { return sign_rule(kind, arg, out, f, fv, q); }

// ---- rows with behaviour of their own ----

int h_qvdebug(int kind, const char *, vec_t *out, vec_t *, uint32_t)
{
    // The option text comes from db_make_option and not from the argument; when that gives null,
    // nothing is added.
    if (zep(kind))
        if (const char *opt = db_make_option(DBC_QV8CC, "qv8"))
            add(out, opt);
    return 0;
}

// Unlike value_of this does not insist on a value: the result is null without "=" and an empty
// string when nothing follows it. The self-test and self-init hooks must therefore accept null.
const char *after_equals(const char *arg)
{
    const char *eq = strchr(arg, '=');
    return eq ? eq + 1 : nullptr;
}

int h_selfinit(int, const char *arg, vec_t *, vec_t *, uint32_t)
{
    if (cc_actions.a_selfinit)
        cc_actions.a_selfinit(after_equals(arg));
    return 0;
}

int h_selftest(int, const char *arg, vec_t *, vec_t *, uint32_t)
{
    if (cc_actions.a_selftest)
        cc_actions.a_selftest(after_equals(arg));
    return 0;
}

int h_nodel(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // The setting is needed twice: osd_keep_temps applies it in this process, and the forwarded
    // option carries it to the program that is started.
    if (zep(kind)) {
        add(out, arg);
        osd_keep_temps(1);
    }
    return 0;
}

int h_compileOnly(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // For ZEP nothing is added here. The flag is the whole effect during the walk, and
    // options_process reads it afterwards to check -o against the number of sources.
    if (zep(kind))
        cc_state.s_compileOnly = true;
    else if (kind == CC_KIND_QEL)
        add(out, arg);
    return 0;
}

int h_verbose(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // Counted for each -v even when no device kind is known; forwarding needs a kind.
    cc_state.s_verbosity++;
    if (kind)
        add(out, arg);
    return 0;
}

// Accepts "-ofile" and "-o file" and gives the joined form for either family. The result is 1 just
// when the name came from the following argument, so that the walk skips it.
int h_output(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    if (zep(kind)) {
        cc_state.s_outputGiven = true;
        const bool joined = strlen(arg) > 2;
        const char *value = joined ? arg + 2 : next_arg(argv, index, "-o");
        char *base = osd_basename_dup(value);
        // A base name shorter than the whole value means that a directory part exists. "-o
        // out/main.hex" becomes "-omain.hex", "--objdir=out" and "--outdir=out", while "-o
        // main.hex" gives just "-omain.hex".
        if (strlen(base) < strlen(value)) {
            char *dir = osd_dirname(value);
            add(out, strcache_printf("-o%s", base));
            add(out, strcache_printf("--objdir=%s", dir));
            add(out, strcache_printf("--outdir=%s", dir));
            free(dir);
        } else {
            add(out, strcache_printf("-o%s", value));
        }
        // The base name and the directory are allocated copies owned by this handler. They can be
        // freed here because the options were already formatted into strings of their own.
        free(base);
        return joined ? 0 : 1;
    }
    if (kind == CC_KIND_QEL) {
        if (strlen(arg) > 2) {
            add(out, arg);
            return 0;
        }
        // The separate form is joined, so a QEL command carries a single argument for the output.
        add(out, strcache_printf("-o%s", next_arg(argv, index, "-o")));
        return 1;
    }
    return 0;
}

// -D, -U and -I, for any kind: the value joined or as the next argument.
int h_define(int, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    // A length of 2 means that the option letter stands alone and the value is the next argument:
    // "-D" followed by "X=1" gives "-DX=1". From 3 characters on the value is already joined and
    // the argument goes through unchanged.
    if (strlen(arg) >= 3) {
        add(out, arg);
        return 0;
    }
    add(out, strcache_printf("%s%s", arg, next_arg(argv, index, arg)));
    return 1;
}

// -l and -L: ZEP keeps the name for the library search at the end.
int library_option(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index, vec_t *list)
{
    const bool alone = strlen(arg) <= 2;
    if (zep(kind)) {
        const char *value = alone ? next_arg(argv, index, arg) : arg + 2;
        // For ZEP the name goes to the list in cc_state and not to out, so a library leaves no
        // trace in the translated options at this point.
        vec_add(list, const_cast<char *>(strcache_dup(value)));
        return alone ? 1 : 0;
    }
    // Without a device kind nothing is recorded and no following argument is taken.
    if (kind != CC_KIND_QEL)
        return 0;
    if (!alone) {
        add(out, arg);
        return 0;
    }
    // QEL gets the joined form as well: "-l" and "m" become "-lm".
    add(out, strcache_printf("%s%s", arg, next_arg(argv, index, arg)));
    return 1;
}

int h_library(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    return library_option(kind, arg, out, argv, index, cc_state.s_libs);
}

int h_libdir(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    return library_option(kind, arg, out, argv, index, cc_state.s_libdirs);
}

// Each comma-separated piece of the text after prefix, with format.
void each_piece(const char *arg, const char *prefix, const char *format, vec_t *out)
{
    // The length test keeps the pointer inside the string when the argument is shorter than the
    // prefix, as with a bare "-Wp" and the prefix "-Wp,"; such an argument counts as empty text.
    const char *rest = strlen(arg) > strlen(prefix) ? arg + strlen(prefix) : "";
    vec_t *pieces = strcache_split(rest, ",");
    // Each piece becomes an option of its own: "-Wp,-a,-b" with "-Z%s" gives "-Z-a" and "-Z-b".
    // The format must hold exactly one %s.
    for (uint32_t i = 0; i < vec_size(pieces); i++)
        add(out, strcache_printf(format, static_cast<const char *>(vec_elementAt(pieces, i))));
    vec_free(pieces);
}

// -Wl: called for a linker piece that no sub-option takes, or with the whole
// argument when the pieces gave nothing.
int h_linkerList(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // Inside the sub-options arg is a single piece without the "-Wl," in front, so QEL needs the
    // prefix put back: "--gc" gives "-Wl,--gc" for QEL and "-L--gc" for ZEP. Outside them arg is
    // the whole option, which QEL can take as it is and which ZEP needs split.
    if (options_inSubOptions()) {
        if (zep(kind))
            add(out, strcache_printf("-L%s", arg));
        else if (kind == CC_KIND_QEL)
            add(out, strcache_printf("-Wl,%s", arg));
    } else if (zep(kind)) {
        each_piece(arg, "-Wl,", "-L%s", out);
    } else if (kind == CC_KIND_QEL) {
        add(out, arg);
    }
    return 0;
}

// Serves both the top-level row and the linker sub-option. In the second case argv holds the
// pieces, so "-Wl,--memorysummary,mem.xml" finds "mem.xml" as the next argument.
int h_memorysummary(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    const size_t len = strlen("--memorysummary");
    const char *value = nullptr;
    int consumed = 0;
    if (strlen(arg) > len) {
        // The "=" is optional in the joined form: "--memorysummary=mem.xml" and
        // "--memorysummarymem.xml" both give "mem.xml".
        value = arg[len] == '=' ? arg + len + 1 : arg + len;
    } else {
        const char *next = next_arg(argv, index, "--memorysummary");
        // An argument that starts with a dash is taken for the next option and left for the walk,
        // so no value is set and consumed stays 0.
        if (next[0] != '-') {
            value = next;
            consumed = 1;
        }
    }
    if (zep(kind)) {
        add(out, "--summary=+xml");
        // Without a value ZEP gets the summary option alone, while QEL falls back to a fixed file
        // name.
        if (value)
            add(out, strcache_printf("--summarydir=%s", value));
    } else if (kind == CC_KIND_QEL) {
        add(out, strcache_printf("-Wl,--memorysummary,%s", value ? value : "memoryfile.xml"));
    }
    return consumed;
}

int h_fixupoverflow(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind)) {
        // The whole option, value included, is handed to the linker behind "-L":
        // "--fixupoverflow=warn" gives "-L--fixupoverflow=warn". The flag records that the user
        // made a choice.
        add(out, strcache_printf("-L%s", arg));
        cc_state.s_fixupGiven = true;
    } else if (kind == CC_KIND_QEL) {
        not_supported(arg);
    }
    return 0;
}

int h_dataInit(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind)) {
        // One handler serves both rows, told apart by the "--no" in front. For ZEP the option
        // controls two runtime settings together: "--no-data-init" gives "--runtime=-clear" and
        // "--runtime=-init".
        const char sign = starts(arg, "--no") ? '-' : '+';
        add(out, strcache_printf("--runtime=%cclear", sign));
        add(out, strcache_printf("--runtime=%cinit", sign));
    } else if (kind == CC_KIND_QEL) {
        add(out, strcache_printf("-Wl,%s", arg));
    }
    return 0;
}

int h_map(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    if (!kind)
        return 0;
    const char *name;
    int consumed = 0;
    // More than the 4 characters of "-Map" means a joined value, which must contain "=" with text
    // after it, or value_of ends the program.
    if (strlen(arg) > 4) {
        name = value_of(arg) + 1;
    } else {
        const char *next = next_arg(argv, index, "-Map");
        // A following option is not swallowed as the file name. The name is then empty, giving
        // "-M" for ZEP, and the argument is left for the walk.
        name = next[0] == '-' ? "" : next;
        consumed = next[0] == '-' ? 0 : 1;
    }
    add(out, zep(kind) ? strcache_printf("-M%s", name) : strcache_printf("-Wl,-Map=%s", name));
    return consumed;
}

int h_xlinker(int kind, const char *, vec_t *out, vec_t *argv, uint32_t index)
{
    if (!kind)
        return 0;
    const char *next = next_arg(argv, index, "-Xlinker");
    // QEL receives the pair unchanged as two arguments. For ZEP the value is translated the way
    // the linker sub-option rows would do it, and what is not recognised goes on behind "-L".
    if (kind == CC_KIND_QEL) {
        add(out, "-Xlinker");
        add(out, next);
    } else if (starts(next, "-Map")) {
        // The 5 characters skipped are "-Map=": "-Map=out.map" gives "-Mout.map". The length test
        // covers "-Map" and "-Map=", which both give a bare "-M" without reading past the end.
        add(out, strcache_printf("-M%s", strlen(next) > 5 ? next + 5 : ""));
    } else if (starts(next, "--memorysummary")) {
        add(out, "--summary=+xml");
        // The offset 16 is the length of "--memorysummary=", so what remains is the file name, or
        // empty text when none was given.
        add(out, strcache_printf("--summarydir=%s", strlen(next) > 16 ? next + 16 : ""));
    } else {
        add(out, strcache_printf("-L%s", next));
    }
    return 1;
}

// -Wa: a piece that no sub-option takes, or the whole argument. For QEL the
// pieces give nothing, so the argument goes on whole.
int h_assemblerList(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (options_inSubOptions()) {
        if (zep(kind))
            add(out, strcache_printf("-A%s", arg));
    } else if (zep(kind)) {
        // Reached when the pieces gave nothing; each one then goes to the assembler behind "-A".
        each_piece(arg, "-Wa,", "-A%s", out);
    } else if (kind == CC_KIND_QEL) {
        add(out, arg);
    }
    return 0;
}

int h_asmlist(int kind, const char *, vec_t *out, vec_t *, uint32_t)
{
    // The text of the argument is not looked at, so a value joined to the option has no influence
    // on ZEP. QEL gets nothing from this row.
    if (zep(kind))
        add(out, "--asmlist");
    return 0;
}

int h_xassembler(int kind, const char *, vec_t *out, vec_t *argv, uint32_t index)
{
    if (!kind)
        return 0;
    const char *next = next_arg(argv, index, "-Xassembler");
    if (kind == CC_KIND_QEL) {
        add(out, "-Xassembler");
        add(out, next);
    } else {
        // A value beginning with "-a" asks for a listing and gives the same "--asmlist" as the
        // "-a" sub-option; any other is passed behind "-A".
        add(out, starts(next, "-a") ? "--asmlist" : strcache_printf("-A%s", next));
    }
    return 1;
}

// -Xparser, -Xp1, -Xclang; a QEL device has no such passes, but the value
// is still taken so that it is not read as an input.
int h_xparser(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    if (!kind)
        return 0;
    // Passing arg lets the message for a missing value name the spelling used, since three rows
    // share this handler. For ZEP "-Xclang foo" gives "-Rfoo".
    const char *next = next_arg(argv, index, arg);
    if (zep(kind))
        add(out, strcache_printf("-R%s", next));
    else
        not_supported(arg);
    return 1;
}

int h_xqv8(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    if (!kind)
        return 0;
    const char *next = next_arg(argv, index, arg);
    // The value has to be consumed although the option is refused, or the walk would go on to
    // treat it as an argument of its own.
    if (!zep(kind)) {
        not_supported(arg);
        return 1;
    }
    // The value is added without a prefix, since qv8 itself is the program being started.
    add(out, next);
    // These flags stop options_process from adding its default format after the user's. The test
    // is on the prefix, so "--errformat=x" counts.
    if (starts(next, "--errformat"))
        cc_state.s_errFormatGiven = true;
    else if (starts(next, "--warnformat"))
        cc_state.s_warnFormatGiven = true;
    else if (starts(next, "--msgformat"))
        cc_state.s_msgFormatGiven = true;
    return 1;
}

int h_language(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    // Taken before the kind is looked at, so a missing value ends the program for any device kind.
    const char *next = next_arg(argv, index, "-x");
    if (kind == CC_KIND_QEL) {
        add(out, "-x");
        add(out, next);
    } else if (zep(kind)) {
        // ZEP needs an option just for assembly with preprocessing. "assembler" and "c" are
        // accepted without effect, and any other language is reported but its name is still
        // consumed.
        if (strcmp(next, "assembler-with-cpp") == 0)
            add(out, "-P");
        else if (strcmp(next, "assembler") != 0 && strcmp(next, "c") != 0)
            not_supported(arg);
    }
    return 1;
}

int h_preprocessorList(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // The -Wp row has no tag, unlike -Wl and -Wa, so this handler does not ask
    // options_inSubOptions and splits the pieces itself for ZEP.
    if (zep(kind))
        each_piece(arg, "-Wp,", "-Z%s", out);
    else if (kind == CC_KIND_QEL)
        add(out, arg);
    return 0;
}

int h_xpreprocessor(int kind, const char *, vec_t *out, vec_t *argv, uint32_t index)
{
    if (!kind)
        return 0;
    const char *next = next_arg(argv, index, "-Xpreprocessor");
    // ZEP gets value and prefix in one argument, "-Zvalue"; QEL gets the original pair.
    if (zep(kind)) {
        add(out, strcache_printf("-Z%s", next));
    } else {
        add(out, "-Xpreprocessor");
        add(out, next);
    }
    return 1;
}

int h_help(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // The QEL driver prints its own help, so the option is forwarded. For ZEP, and also when no
    // device is known, the hook prints it here.
    if (kind == CC_KIND_QEL)
        add(out, arg);
    else if (cc_actions.a_help)
        cc_actions.a_help(kind, arg);
    return 0;
}

int h_targetHelp(int kind, const char *, vec_t *, vec_t *, uint32_t)
{
    // Runs for any kind, QEL and none included, because the hook prints the help of both families
    // together.
    if (cc_actions.a_targetHelp)
        cc_actions.a_targetHelp(kind);
    return 0;
}

int h_printDevices(int kind, const char *, vec_t *, vec_t *, uint32_t)
{
    if (cc_actions.a_printDevices)
        cc_actions.a_printDevices(kind);
    return 0;
}

int h_printZepDevices(int kind, const char *, vec_t *, vec_t *, uint32_t)
{
    if (cc_actions.a_printZepDevices)
        cc_actions.a_printZepDevices(kind);
    return 0;
}

int h_printBuiltins(int kind, const char *, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind))
        add(out, "--info=builtins");
    else if (kind == CC_KIND_QEL)
        cc_state.s_printBuiltins = true;
    return 0;
}

const char *lower(const char *s)
{
    return strcache_lower(s);
}

int h_cpu(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (!kind)
        return 0;
    // Lowered before the prefix test below, because starts compares case exactly; "ZEP18x" and
    // "zep18x" then give the same result.
    const char *device = lower(value_of(arg) + 1);
    if (zep(kind)) {
        // ZEP devices are named without their family prefix: "-mcpu=ZEP18x" gives "--chip=18x",
        // and so does "-mcpu=18x". QEL keeps the whole lowered name.
        if (starts(device, "zep"))
            device += 3;
        add(out, strcache_printf("--chip=%s", device));
    } else {
        add(out, strcache_printf("-mmcu=%s", device));
        // Only noted, not added to out: an explicit -mdevice is recorded separately by h_device,
        // so both facts are at hand once all arguments have been seen.
        cc_state.s_qelDevice = strcache_printf("-mdevice=%s", device);
    }
    return 0;
}

int h_depfile(int kind, const char *, vec_t *out, vec_t *argv, uint32_t index)
{
    if (!kind)
        return 0;
    const char *next = next_arg(argv, index, "-MF");
    if (zep(kind)) {
        // The file name alone would not select the format, so "-MF x.d" gives "--dep=+gcc" as well
        // as "--depfile=x.d".
        add(out, "--dep=+gcc");
        add(out, strcache_printf("--depfile=%s", next));
    } else {
        add(out, "-MF");
        add(out, next);
    }
    return 1;
}

int h_errata(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind))
        add(out, strcache_printf("--errata%s", value_of(arg)));
    else if (kind == CC_KIND_QEL)
        add(out, "-mskip-bug");
    return 0;
}

// -mext=NAME (and -mscd, which is -mext=scd).
int language_extension(int kind, const char *arg, const char *option, vec_t *out)
{
    // The name is read from option and not from arg, so that -mscd can pass "-mext=scd" here while
    // QEL still gets the argument as the user wrote it.
    const char *value = value_of(option) + 1;
    // This name adds nothing to out and raises no message. Names are compared without regard to
    // case, but the ZEP option below keeps the user's spelling.
    if (strcasecmp(value, "qv8") == 0)
        return 0;
    if (strcasecmp(value, "iar") == 0) {
        alert_noloc(2048, value);
        return 0;
    }
    // A name other than these three is reported with 2044 and nevertheless passed on.
    if (strcasecmp(value, "scd") != 0)
        alert_noloc(2044, option);
    if (zep(kind))
        add(out, strcache_printf("--ext=%s", value));
    else if (kind == CC_KIND_QEL)
        add(out, arg);
    return 0;
}

int h_scd(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // Tested ahead of the message, so that a walk without a device kind does not report 2050.
    if (!kind)
        return 0;
    alert_noloc(2050);
    return language_extension(kind, arg, "-mext=scd", out);
}

int h_ext(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    return kind ? language_extension(kind, arg, arg, out) : 0;
}

int h_warnLevel(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind)) {
        // The value keeps its "=": "-mwarn=-3" gives "--warn=-3". The flag records that a level
        // was chosen, so that it can be told from the default after the walk.
        add(out, strcache_printf("--warn%s", value_of(arg)));
        cc_state.s_warnLevelGiven = true;
    } else if (kind == CC_KIND_QEL) {
        not_supported(arg);
    }
    return 0;
}

int h_callgraph(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind)) {
        // As with the warning level, the value is copied with its "=" and the flag notes the
        // user's choice. A missing value ends the program.
        add(out, strcache_printf("--callgraph%s", value_of(arg)));
        cc_state.s_callgraphGiven = true;
    } else if (kind == CC_KIND_QEL) {
        not_supported(arg);
    }
    return 0;
}

int h_isa(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // Compared by equality and not through zep, because the option exists for this one kind. Other
    // ZEP kinds and QEL both get message 1428.
    if (kind == CC_KIND_ZEP18)
        add(out, strcache_printf("--isa%s", value_of(arg)));
    else if (kind)
        not_supported(arg);
    return 0;
}

int h_smartIo(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (!kind)
        return 0;
    // Read before the families part, so an option without a value ends the program for QEL too,
    // although QEL is then given the original argument.
    const char *value = value_of(arg);
    add(out, zep(kind) ? strcache_printf("--smartioformat%s", value) : arg);
    return 0;
}

int h_noWarnings(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind)) {
        // The option is added at once, and the flag lets later steps know that warnings were
        // turned off altogether.
        add(out, "--msgdisable=0");
        cc_state.s_noWarnings = true;
    } else if (kind == CC_KIND_QEL) {
        add(out, arg);
    }
    return 0;
}

int h_pedantic(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // For ZEP the handler adds nothing and just leaves the flag; QEL gets the argument itself.
    if (zep(kind))
        cc_state.s_pedantic = true;
    else if (kind == CC_KIND_QEL)
        add(out, arg);
    return 0;
}

int h_standard(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // Set before the kind is tested, so it also holds for QEL and when no device is known.
    cc_state.s_stdGiven = true;
    if (kind == CC_KIND_QEL) {
        add(out, arg);
        return 0;
    }
    if (!zep(kind))
        return 0;
    // This form has no "=", so it must be handled before value_of, which would end the program on
    // it.
    if (starts(arg, "-ansi")) {
        add(out, "--std=c90");
        cc_state.s_c90 = true;
        return 0;
    }
    const char *value = value_of(arg) + 1;
    // Several spellings stand for one standard and are compared without regard to case: "-std=C9X"
    // gives "--std=c99".
    for (const char *c99 : {"c99", "c9x", "iso9899:1999", "iso9899:199x"})
        if (strcasecmp(value, c99) == 0) {
            add(out, "--std=c99");
            return 0;
        }
    // This group also sets s_c90, as -ansi does, so the flag agrees with the "--std=c90" that is
    // passed on.
    for (const char *c90 : {"c90", "c89", "iso9899:1990", "iso9899:199409"})
        if (strcasecmp(value, c90) == 0) {
            add(out, "--std=c90");
            cc_state.s_c90 = true;
            return 0;
        }
    // An unknown name is not fatal: "-std=gnu11" is reported with 2054 and c99 is used.
    alert_noloc(2054, value);
    add(out, "--std=c99");
    return 0;
}

int h_reserve(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (kind == CC_KIND_QEL) {
        add(out, arg);
        return 0;
    }
    if (!zep(kind))
        return 0;
    // Two degrees of error follow. Without an "@" that has text and a ":" after it the program
    // ends; an unknown memory space is reported with the same message and the option is dropped.
    const char *at = strchr(arg, '@');
    if (!at || !at[1] || !strchr(at, ':'))
        bad_syntax_end(arg);
    const char *value = value_of(arg) + 1;
    const char *space = starts(value, "ram@") ? "ram" : starts(value, "rom@") ? "rom" : nullptr;
    if (!space) {
        alert_noloc(1195, arg);
        return 0;
    }
    // The 4 characters skipped are "ram@" or "rom@", both of the same length.
    const char *start = value + 4;
    // The start address ends at the first colon and the end address begins after the last one, so
    // anything between two colons is left out.
    const char *first = strchr(start, ':');
    const char *last = strrchr(start, ':');
    if (!first) {
        alert_noloc(1195, arg);
        return 0;
    }
    // The range is taken away from the memory by the "-" after "=": "-mreserve=ram@0x20:0x2f"
    // gives "--ram=-0x20-0x2f". The precision in %.*s stops the copy at the first colon.
    add(out, strcache_printf("--%s=-%.*s-%s", space, static_cast<int>(first - start), start, last + 1));
    return 0;
}

int h_dfp(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind)) {
        add(out, strcache_printf("--dfp%s", value_of(arg)));
    } else if (kind == CC_KIND_QEL) {
        add(out, arg);
        // Noted for QEL alone; options_process reads the pack for its choice of kind directly from
        // the arguments, before any handler runs.
        cc_state.s_dfpGiven = true;
    }
    return 0;
}

int h_device(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    // ZEP selects its device through -mcpu, so the option has no effect there. For QEL the flag
    // tells that a device was named explicitly.
    if (kind == CC_KIND_QEL) {
        add(out, arg);
        cc_state.s_deviceGiven = true;
    }
    return 0;
}

int h_constData(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (kind == CC_KIND_QEL) {
        add(out, arg);
        cc_state.s_constDataGiven = true;
    } else if (zep(kind) && starts(arg, "-mno-")) {
        not_supported(arg);
    }
    return 0;
}

// The -Werror family for ZEP: the form with one more dash goes to the passes.
void werror_form(const char *arg, vec_t *out)
{
    // "-Werror" becomes "--Werror", the spelling that werr_isOption and werr_option are given. A
    // form that is not recognised is reported with 1195 and dropped.
    const char *form = strcache_printf("-%s", arg);
    if (!werr_isOption(form)) {
        alert_noloc(1195, arg);
        return;
    }
    // The result of werr_option decides whether the form is also handed on, so the call matters
    // even when nothing is added.
    if (werr_option(form, 1))
        add(out, form);
}

int h_werror(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (zep(kind))
        werror_form(arg, out);
    else if (kind == CC_KIND_QEL)
        add(out, arg);
    return 0;
}

bool all_digits(const char *s)
{
    // Empty text is not a number; without this test the loop would accept it.
    if (!*s)
        return false;
    for (; *s; s++)
        if (!isdigit(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

unsigned number_of(const char *s)
{
    const unsigned long n = strtoul(s, nullptr, 10);
    // Where unsigned long is wider than 32 bits, a larger number is held at the maximum instead of
    // wrapping: 4294967297 gives 4294967295 and not message 1.
    return n > 0xffffffffUL ? 0xffffffffU : static_cast<unsigned>(n);
}

int h_w(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (kind == CC_KIND_QEL) {
        add(out, arg);
        return 0;
    }
    if (!zep(kind))
        return 0;
    // The -W row matches by prefix, so the two characters "-W" are present and text may be empty.
    const char *text = arg + 2;
    // The order of the tests matters: the -Werror forms also begin with "-W" and would otherwise
    // be taken for the name of a warning.
    if (werr_isOption(strcache_printf("-%s", arg))) {
        werror_form(arg, out);
    } else if (!*text) {
        alert_noloc(1195, arg);
    } else if (all_digits(text)) {
        // "-W2041" concerns a single message of this program. Its state goes back to the default
        // and, as the second argument of setMessageDisabled is the enabled flag, 1 takes it off
        // the disabled set. No option is added to out here.
        const unsigned n = number_of(text);
        alert_state_op(n, ALERT_STATE_DEFAULT);
        setMessageDisabled(n, 1);
    } else {
        // A named warning belongs to the parser and goes there whole: "-Wshadow" gives
        // "-R-Wshadow".
        add(out, strcache_printf("-R%s", arg));
        // "-Wall" is passed on and also acts on this program's own messages, with the number 0
        // standing for the whole set in both calls.
        if (strcmp(text, "all") == 0) {
            alert_state_op(0, ALERT_OP_CLEAR);
            setMessageDisabled(0, 1);
        }
    }
    return 0;
}

int h_wno(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (kind == CC_KIND_QEL) {
        add(out, arg);
        return 0;
    }
    if (!zep(kind))
        return 0;
    // Skips the five characters of "-Wno-", which the prefix row guarantees.
    const char *text = arg + 5;
    // Tested first for the same reason as in h_w: a -Werror form must not be read as a warning
    // name.
    if (werr_isOption(strcache_printf("-%s", arg))) {
        werror_form(arg, out);
    } else if (!*text) {
        alert_noloc(1195, arg);
    } else if (all_digits(text)) {
        // The counterpart of "-W" with a number: "-Wno-2041" switches message 2041 off here and
        // puts it into the disabled set, which addMessageDisableOptions turns into options after
        // the walk.
        const unsigned n = number_of(text);
        alert_state_op(n, ALERT_STATE_OFF_LIST);
        setMessageDisabled(n, 0);
    } else {
        add(out, strcache_printf("-R%s", arg));
        // "-Wno-all" reaches the parser as "-R-Wno-all" and also disables this program's messages,
        // again through the number 0.
        if (strcmp(text, "all") == 0) {
            alert_state_op(0, ALERT_OP_DISABLE_ALL);
            setMessageDisabled(0, 0);
        }
    }
    return 0;
}

} // namespace

// Each row holds flags, name, tag, help text and handler. Names may repeat when the tags differ:
// "-nostdlib" stands once for the command line and once as a piece of -Wl, whose tag "LKR:," also
// gives the delimiter. The array is not const because options_initialize may replace records in
// it. The row without a name must stay last, since printOptionHelp stops there, and a row without
// a handler is left out of the help.
cc_option_t cc_options[] = {
    {0x18540, "--qvdebug", nullptr, "turns on qv debug features", h_qvdebug},
    {0x10540, "--selfinit", nullptr, "generate hashes for compiler installation", h_selfinit},
    {0x10540, "--selftest", nullptr, "perform basic installation/integrity tests", h_selftest},
    {0x10540, "--nodel", nullptr, "do not remove temporary files", h_nodel},
    {0x540, "--pragmaconfig", nullptr, "select pragma config implementation", ZFWD(Q_NONE)},
    {0x401, "-c", nullptr, "Compile/assemble to intermediate/object file", h_compileOnly},
    {0x401, "-C", nullptr, "Tell the preprocessor not to discard comments", Z1428(Q_FWD)},
    {0x401, "-S", nullptr, "Compile to assembly file", ZFWD(Q_FWD)},
    {0x19401, "-v", nullptr, "Verbose", h_verbose},
    {0x8401, "-E", nullptr, "Preprocess only", FIXED(Q_FWD, "--pre")},
    {0x8681, "-o", nullptr, "Specify output file", h_output},
    {0x8681, "-D", nullptr, "Define preprocessor symbol", h_define},
    {0x8681, "-U", nullptr, "Undefine preprocessor symbol", h_define},
    {0x8681, "-I", nullptr, "Specify include path", h_define},
    {0x8681, "-l", nullptr, "Specify library", h_library},
    {0x8481, "-L", nullptr, "Specify library search path", h_libdir},
    {0x8401, "-H", nullptr, "List included header files", FIXED(Q_FWD, "-Z-H")},
    {0x8401, "-dM", nullptr, "List all defined macros", FIXED(Q_FWD, "--info=defvals")},
    {0xA401, "-Wl", "LKR:,", "Pass comma-separated options directly to the linker", h_linkerList},
    {0xC480, "--memorysummary", "LKR", "Create an XML file containing a summary of program and data memory spaces", h_memorysummary},
    {0xC480, "--fixupoverflow", "LKR", "Control how the linker handles a fixup overflow", h_fixupoverflow},
    {0x4400, "--data-init", "LKR", "Initialize data psects", h_dataInit},
    {0x4400, "--no-data-init", "LKR", "Don't initialize data psects", h_dataInit},
    {0xC500, "-Map", "LKR", "Generate linker map file", h_map},
    {0x8601, "-Xlinker", nullptr, "Pass option directly to the linker", h_xlinker},
    {0xA401, "-Wa", "ASM:,", "Pass comma-separated options on to the assembler", h_assemblerList},
    {0xC480, "-a", "ASM", "Generate assembler listing", h_asmlist},
    {0x601, "-Xparser", nullptr, "Pass option directly to the parser", h_xparser},
    {0x8641, "-Xqv8", nullptr, "Pass option directly to the qv8 super-driver", h_xqv8},
    {0x601, "-Xp1", nullptr, "Pass option directly to the parser", h_xparser},
    {0x601, "-Xclang", nullptr, "Pass option directly to the parser", h_xparser},
    {0x8601, "-Xassembler", nullptr, "Pass option directly to the assembler", h_xassembler},
    {0x8401, "-x", nullptr, "Specify the language of the input files", h_language},
    {0x8401, "-xassembler-with-cpp", nullptr, "Request that assembly source files be preprocessed", FIXED(Q_FWD, "-P")},
    {0x8401, "-Wp", nullptr, "Pass comma-separated options directly to the preprocessor", h_preprocessorList},
    {0x8601, "-Xpreprocessor", nullptr, "Pass option directly to the preprocessor", h_xpreprocessor},
    {0x8401, "-###", nullptr, "Show command lines but do not execute", Z1428(Q_FWD)},
    {0x18501, "--help", nullptr, "Help", h_help},
    {0x401, "--target-help", nullptr, "Target help", h_targetHelp},
    {0x10401, "-mprint-devices", nullptr, "List supported devices", h_printDevices},
    {0x18441, "-mprint-zep-devices", nullptr, "List supported ZEP devices", h_printZepDevices},
    {0x401, "-mprint-builtins", nullptr, "List built in functions", h_printBuiltins},
    {0x401, "--version", nullptr, "Show version information", FIXED(Q_FWD, "--ver")},
    {0x8501, "-mcpu", nullptr, "Select device", h_cpu},
    {0x509, "-maddrqual", nullptr, "Specify address space qualifier handling", VALUE("--addrqual%s", Q_1428)},
    {0x401, "-M", nullptr, "Generate make dependencies", FIXED(Q_FWD, "--dep=+gcc,+stop")},
    {0x401, "-MD", nullptr, "Generate make dependencies", FIXED(Q_FWD, "--dep=+gcc,+sys,-stop")},
    {0x601, "-MF", nullptr, "Generate make dependencies", h_depfile},
    {0x401, "-MM", nullptr, "Generate make dependencies", FIXED(Q_FWD, "--dep=+gcc,+stop,-sys")},
    {0x401, "-MMD", nullptr, "Generate make dependencies", FIXED(Q_FWD, "--dep=+gcc,-sys,-stop")},
    {0x509, "-memi", nullptr, "Specify external memory interface mode", VALUE("--emi%s", Q_1428)},
    {0x509, "-merrata", nullptr, "Apply errata work-arounds", h_errata},
    {0x8501, "-fmax-errors", nullptr, "Specify the maximum number of errors to report", VALUE("--errors%s", Q_FWD)},
    {0x401, "-mscd", nullptr, "Use SCD Language extension", h_scd},
    {0x509, "-mext", nullptr, "Use specified language extensions", h_ext},
    {0x8509, "-mwarn", nullptr, "Set warning level", h_warnLevel},
    {0x8409, "-mmaxichip", nullptr, "Build for hyperthetical maximized-resource device", FIXED(Q_1428, "--maxizep")},
    {0x8409, "-mmaxizep", nullptr, "Build for hyperthetical maximized-resource device", FIXED(Q_1428, "--maxizep")},
    {0x409, "-mc90lib", nullptr, "Link in standard C90 libraries", FIXED(Q_1428, "--runtime=+c90lib")},
    {0x401, "-nostdlib", nullptr, "Do not link the standard system startup or C library", FIXED(Q_FWD, "--runtime=-clib", "--runtime=+no_startup")},
    {0x4400, "-nostdlib", "LKR", "Do not link the standard system startup or C library", FIXED(Q_FWD, "--runtime=-clib", "--runtime=+no_startup")},
    {0x401, "-nostdinc", nullptr, "Do not search the standard C library include directories for headers", FIXED(Q_FWD, "--runtime=-cinc")},
    {0x401, "-nodefaultlibs", nullptr, "Do not link the standard C library", FIXED(Q_FWD, "--runtime=-clib")},
    {0x4400, "-nodefaultlibs", "LKR", "Do not link the standard C library", FIXED(Q_FWD, "--runtime=-clib")},
    {0x401, "-nostartfiles", nullptr, "Do not link the standard system startup module", FIXED(Q_FWD, "--runtime=+no_startup")},
    {0x4400, "-nostartfiles", "LKR", "Do not link the standard system startup module", FIXED(Q_FWD, "--runtime=+no_startup")},
    {0x8411, "-w", nullptr, "Suppress all warnings", h_noWarnings},
    {0x8501, "-save-temps", nullptr, "Do not delete intermediate files", FIXED(Q_FWD, "--nodel")},
    {0x403, "-Og", nullptr, "Favor accurate debug over optimization", FIXED(Q_FWD, "--opt=+debug")},
    {0x403, "-Os", nullptr, "Optimize for space rather than speed", FIXED(Q_FWD, "--opt=+s")},
    {0x403, "-O0", nullptr, "Optimize level 0 (default)", ZNONE(Q_FWD)},
    {0x403, "-O1", nullptr, "Optimize level 1", FIXED(Q_FWD, "--opt=+1")},
    {0x403, "-O2", nullptr, "Optimize level 2", FIXED(Q_FWD, "--opt=+2")},
    {0x403, "-O3", nullptr, "Optimize level 3", FIXED(Q_FWD, "--opt=+3")},
    {0x40A, "-flocal", nullptr, "Localized optimizations", FIXED(Q_FWD, "--opt=+local")},
    {0x50A, "-fcacheconst", nullptr, "Cached constants optimizations", VALUE("--cacheconst%s", Q_1428)},
    {0x40A, "-fasmfile", nullptr, "Optimize assembler source files", FIXED(Q_FWD, "--opt=+asmfile")},
    {0x509, "-mundefints", nullptr, "Program unassigned interrupt vectors", VALUE("--undefints%s", Q_1428)},
    {0x401, "-ansi", nullptr, "Use the C90 language standard", h_standard},
    {0x501, "-std", nullptr, "Specify language standard", h_standard},
    {0x411, "-Wpedantic", nullptr, "Flag use of non-standard keywords", h_pedantic},
    {0x509, "-mstack", nullptr, "Specify default stack model and size", VALUE("--stack%s", Q_1428)},
    {0x509, "-mheap", nullptr, "Specify maximum heap size", VALUE("--heap%s", Q_1428)},
    {0x8509, "-msummary", nullptr, "Specify compilation summary information", VALUE("--summary%s", Q_1428)},
    {0x409, "-mshroud", nullptr, "Shroud (obfuscate) generated intermediate files", FIXED(Q_1428, "--shroud")},
    {0x409, "-finstrument-functions", nullptr, "Instrument functions for profiling", SIGN("--runtime=%sflp", Q_FWD)},
    {0x409, "-fno-instrument-functions", nullptr, "Instrument functions for profiling", SIGN("--runtime=%sflp", Q_FWD)},
    {0x409, "-mplib", nullptr, "Link in Peripheral Libraries (18xxxx devices only)", SIGN("--runtime=%splib", Q_1428)},
    {0x409, "-mno-plib", nullptr, "Don't link in Peripheral Libraries (18xxxx devices only)", SIGN("--runtime=%splib", Q_1428)},
    {0x509, "-mivt", nullptr, "Select the initial IVT", SIGNEQ("--runtime=%sivt", "--runtime=%sivt:%s", Q_FWD)},
    {0x509, "-mno-ivt", nullptr, "Select the initial IVT", SIGNEQ("--runtime=%sivt", "--runtime=%sivt:%s", Q_FWD)},
    {0x509, "-muse-ivt", nullptr, "Select the initial IVT", SIGNEQ("--runtime=%sivt", "--runtime=%sivt:%s", Q_FWD)},
    {0x509, "-mno-use-ivt", nullptr, "Select the initial IVT", SIGNEQ("--runtime=%sivt", "--runtime=%sivt:%s", Q_FWD)},
    {0x8409, "-mdownload-hex", nullptr, "Make the HEX file compatible with bootloaders", SIGN("--runtime=%sdownload", Q_FWD)},
    {0x8409, "-mno-download-hex", nullptr, "Don't make the HEX file compatible with bootloaders", SIGN("--runtime=%sdownload", Q_FWD)},
    {0x8409, "-mdownload", nullptr, "Make the HEX file compatible with bootloaders", SIGN("--runtime=%sdownload", Q_FWD)},
    {0x8409, "-mno-download", nullptr, "Don't make the HEX file compatible with bootloaders", SIGN("--runtime=%sdownload", Q_FWD)},
    {0x409, "-mstackcall", nullptr, "Use non-stack calls where call depth exceeds hardware limitation", SIGN("--runtime=%sstackcall", Q_FWD)},
    {0x409, "-mno-stackcall", nullptr, "Don't use non-stack calls where call depth exceeds hardware limitation", SIGN("--runtime=%sstackcall", Q_FWD)},
    {0x409, "-mresetbits", nullptr, "Preserve Power-down & Time-out status bits at start up", SIGN("--runtime=%sresetbits", Q_1428)},
    {0x409, "-mno-resetbits", nullptr, "Don't preserve Power-down & Time-out status bits at start up", SIGN("--runtime=%sresetbits", Q_1428)},
    {0x409, "-msave-resetbits", nullptr, "Preserve Power-down & Time-out status bits at start up", SIGN("--runtime=%sresetbits", Q_1428)},
    {0x409, "-mno-save-resetbits", nullptr, "Don't preserve Power-down & Time-out status bits at start up", SIGN("--runtime=%sresetbits", Q_1428)},
    {0x409, "-mconfig", nullptr, "Program the device with default configuration bits", SIGN("--runtime=%sconfig", Q_FWD)},
    {0x409, "-mno-config", nullptr, "Don't program the device with default configuration bits", SIGN("--runtime=%sconfig", Q_FWD)},
    {0x409, "-mdefault-config-bits", nullptr, "Program the device with default configuration bits", SIGN("--runtime=%sconfig", Q_FWD)},
    {0x409, "-mno-default-config-bits", nullptr, "Don't program the device with default configuration bits", SIGN("--runtime=%sconfig", Q_FWD)},
    {0x409, "-mosccal", nullptr, "Initialize the oscillator with the calibration constant", SIGN("--runtime=%sosccal", Q_FWD)},
    {0x409, "-mno-osccal", nullptr, "Don't initialize the oscillator with the calibration constant", SIGN("--runtime=%sosccal", Q_FWD)},
    {0x409, "-moscval", nullptr, "Initialize the oscillator with the calibration constant", SIGNEQ("--runtime=%soscval", "--runtime=%soscval:%s", Q_FWD)},
    {0x409, "-mno-oscval", nullptr, "Don't initialize the oscillator with the calibration constant", SIGNEQ("--runtime=%soscval", "--runtime=%soscval:%s", Q_FWD)},
    {0x409, "-mno-keep-startup", nullptr, "Don't keep generated assembly runtime startup and program code", SIGN("--runtime=%skeep", Q_1428)},
    {0x409, "-mkeep-startup", nullptr, "Keep generated assembly runtime startup and program code", SIGN("--runtime=%skeep", Q_1428)},
    {0x8401, "-gdwarf-3", nullptr, "Produce ELF/Dwarf output", FIXED(Q_FWD, "--output=+elf:multilocs")},
    {0x401, "-gcoff", nullptr, "Produce COFF output", FIXED(Q_FWD, "--output=+vcoff")},
    {0x8401, "-ginhx32", nullptr, "Produce Intel Hex output", FIXED(Q_1428, "--output=+inhx32")},
    {0x8401, "-ginhx032", nullptr, "Produce Intel Hex extended address zero output", FIXED(Q_1428, "--output=+inhx032")},
    {0x409, "-funsigned-char", nullptr, "Specify the type for a plain char", FIXED(Q_FWD, "--char=unsigned")},
    {0x409, "-fno-unsigned-char", nullptr, "Specify the type for a plain char", FIXED(Q_FWD, "--char=signed")},
    {0x409, "-fno-signed-char", nullptr, "Specify the type for a plain char", FIXED(Q_FWD, "--char=unsigned")},
    {0x409, "-fsigned-char", nullptr, "Specify the type for a plain char", FIXED(Q_FWD, "--char=signed")},
    {0x8509, "-mchecksum", nullptr, "Calculate and store a checksum in program memory", VALUE("--checksum%s", Q_1428)},
    {0x509, "-mcodeoffset", nullptr, "Specify the offset applied to reset and interrupt vectors", VALUE("--codeoffset%s", Q_FWD)},
    {0x509, "-fcp", nullptr, "Specify pointer size", VALUE("--cp%s", Q_1428)},
    {0x509, "-mdebugger", nullptr, "Set debugger environment", VALUE("--debugger%s", Q_1428)},
    {0x409, "-fshort-double", nullptr, "Set the size of double types to 24 bits", FIXED(Q_1428, "--double=24")},
    {0x409, "-fno-short-double", nullptr, "Set the size of double types to 32 bits", FIXED(Q_1428, "--double=32")},
    {0x409, "-fshort-float", nullptr, "Set the size of float types to 24 bits", FIXED(Q_1428, "--float=24")},
    {0x409, "-fno-short-float", nullptr, "Set the size of float types to 32 bits", FIXED(Q_1428, "--float=32")},
    {0x8509, "--fill", nullptr, "Specify a fill value for unused program memory", ZFWD(Q_FWD)},
    {0x8509, "-mserial", nullptr, "Insert a hexadecimal code or serial number", VALUE("--serial%s", Q_1428)},
    {0x8509, "-mreserve", nullptr, "Reserve memory range", h_reserve},
    {0x8509, "-mrom", nullptr, "Adjust program memory ranges", VALUE("--rom%s", Q_1428)},
    {0x8509, "-mram", nullptr, "Adjust data memory ranges", VALUE("--ram%s", Q_1428)},
    {0x8509, "-mdfp", nullptr, "Select device family pack", h_dfp},
    {0x8540, "-mdevice", nullptr, "Select device", h_device},
    {0x481, "--memorysummary", nullptr, "Create an XML file containing a summary of program and data memory spaces", h_memorysummary},
    {0x409, "-mconst-data-in-progmem", nullptr, "Keep constant data in progra memory, do not copy to RAM", h_constData},
    {0x409, "-mno-const-data-in-progmem", nullptr, "Copy constant data to RAM", h_constData},
    {0x509, "-mcodecov", nullptr, "Set code coverage instrumentation", VALUE("--codecov%s", Q_FWD)},
    {0x8109, "-misa", nullptr, "Set instruction set architecture", h_isa},
    {0x541, "--sivt", nullptr, "Enable/disable SIVT feature", ZFWD(Q_NONE)},
    {0x8109, "-mcallgraph", nullptr, "Style of call graph listing in map file", h_callgraph},
    {0x509, "-mclink", nullptr, "Generate and use linker options needed for C programs", SIGN("--runtime=%sclink", Q_1428)},
    {0x509, "-mno-clink", nullptr, "Don't generate and use linker options needed for C programs", SIGN("--runtime=%sclink", Q_1428)},
    {0x509, "-mcmacros", nullptr, "Predefine macros for C programs", SIGN("--runtime=%scmacros", Q_1428)},
    {0x509, "-mno-cmacros", nullptr, "Don't predefine macros for C programs", SIGN("--runtime=%scmacros", Q_1428)},
    {0x8540, "--romforge", nullptr, "Select ROMFORGE implementation", ZFWD(Q_NONE)},
    {0x8540, "--imgconv", nullptr, "Select IMGCONV implementation", ZFWD(Q_NONE)},
    {0x409, "-vltr-stack-usage", nullptr, "Enable stack usage guidance", FIXED(Q_FWD, "--summary=+stack,+stackfull")},
    {0x540, "-metadata", nullptr, "Specify metadata file name", VALUE("--metadata%s", Q_1428)},
    {0x509, "-msmart-io-format", nullptr, "Default Smart IO specifiers", h_smartIo},
    {0x8511, "-Werror", nullptr, "Convert warnings to errors", h_werror},
    {0x8511, "-Wno-error", nullptr, "Prevent conversion of warnings to errors", h_werror},
    {0x8491, "-Wno-", nullptr, "Disable warnings or messages", h_wno},
    {0x8491, "-W", nullptr, "Enable warnings or messages", h_w},
    {0, nullptr, nullptr, nullptr, nullptr},
};
