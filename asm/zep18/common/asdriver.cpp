// The aszep18 driver.
#include "asdriver.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "alert.h"
#include "ascfg.h"
#include "ascodecov.h"
#include "aserrata.h"
#include "aslisting.h"
#include "ascond.h"
#include "asdirect.h"
#include "asexpr.h"
#include "asgram.h"
#include "asinline.h"
#include "asinput.h"
#include "aslex.h"
#include "asmacro.h"
#include "asmtext.h"
#include "asnode.h"
#include "asopt.h"
#include "aspa.h"
#include "asops.h"
#include "assfr.h"
#include "assym.h"
#include "astokens.h"
#include "cfgdata.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmdline.h"
#include "cmode.h"
#include "encode.h"
#include "html.h"
#include "objout.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"

// Runs an assembly from command line to output files. as_main fills as_drv from the options, loads
// the device data, parses the inputs into as_model and then lets the later steps change that model
// in a fixed order: implicit low and high, optimization, errata, output symbols. The result is
// written either as assembly text or as an object with an optional listing. Outputs stay pending
// in osd_output_t objects until finish_outputs puts them in place, which it does when no error was
// counted. The state is kept in globals, so as_reset_all is needed before another run in the same
// process.
as_driver_t as_drv;

namespace {

// Static because stderr goes on using the buffer for as long as the stream is open.
char stderr_buffer[512];
// Static because its address is handed to the message module, which may read it after
// node_location has returned.
uint32_t msg_line = 0;
bool html_open_flag = false;
// The code psects of -O, as the passes leave the vector (inlined psects
// out, the psect of abstracted procedures in); empty without -O.
std::vector<as_symbol_t *> code_psects;
// An empty vector could mean "no code" or "not collected yet"; as_errata needs to tell these
// apart.
bool code_psects_known = false;
// -L: the listing standard output was reopened on, and its relocatable form.
std::string listing_file, rlf_file;
// The run's outputs, put in place together once the run has succeeded.
osd_output_t main_out, listing_out, xref_out;

bool has_prefix_nocase(const char *s, const char *prefix, const char **rest = nullptr)
{
    const size_t n = strlen(prefix);
    if (strncasecmp(s, prefix, n) != 0)
        return false;
    // Points into s itself: "emax=20" with the prefix "emax=" leaves "20".
    if (rest)
        *rest = s + n;
    return true;
}

// A decimal number of the whole text; false for anything else.
bool decimal(const char *s, uint64_t *out)
{
    // An empty text is not a number, so "--emax=" is reported instead of being read as 0.
    if (!*s)
        return false;
    uint64_t v = 0;
    for (; *s; s++) {
        if (!isdigit(static_cast<unsigned char>(*s)))
            return false;
        v = v * 10 + static_cast<uint64_t>(*s - '0');
        // Clamped after each digit, so a long row of digits ends at 4294967295 and the
        // multiplication cannot overflow 64 bits.
        if (v > 0xFFFFFFFFull)
            v = 0xFFFFFFFFull;
    }
    *out = v;
    return true;
}

const char *upper(const char *s)
{
    std::string u = s;
    for (char &c : u)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // The local string dies on return, so the result is a cached copy.
    return strcache_dup(u.c_str());
}

// Messages after parsing carry the position of the node being worked on.
void node_location()
{
    // Copied on each call, since the message module takes a pointer to a 32-bit line number.
    msg_line = static_cast<uint32_t>(as_model.cur_line);
    set_alert_location(as_model.cur_file, &msg_line, nullptr, nullptr);
}

void message_style(const char *value)
{
    // Nothing after the letter selects mode 1 and a single digit selects that mode. Anything else,
    // "12" included, is a file name to which messages are appended.
    if (!*value) {
        as_drv.msg_mode = 1;
    } else if (isdigit(static_cast<unsigned char>(value[0])) && !value[1]) {
        as_drv.msg_mode = static_cast<unsigned>(value[0] - '0');
    } else {
        if (freopen(value, "a", stderr))
            setvbuf(stderr, stderr_buffer, _IOLBF, sizeof stderr_buffer);
    }
    set_use_formats(as_drv.msg_mode);
}

void opt_words(const char *v)
{
    // Searches for the words anywhere in the value, so "speed,debug" sets two options. They match
    // in all lower or all upper case, but not mixed.
    if (strstr(v, "debug") || strstr(v, "DEBUG"))
        as_drv.opt_debug = true;
    if (strstr(v, "speed") || strstr(v, "SPEED"))
        as_drv.opt_speed = true;
    if (strstr(v, "space") || strstr(v, "SPACE"))
        as_drv.opt_space = true;
}

void long_option(const char *arg)
{
    const char *v;
    const char *o = arg + 2;
    if (has_prefix_nocase(o, "edf=", &v)) {
        if (!open_edf(v))
            alert_print_raw("Could not open error description file %s\n", v);
    } else if (has_prefix_nocase(o, "disl=", &v) || has_prefix_nocase(o, "msgdisable=", &v)) {
        alert_disable_list(v);
    } else if (has_prefix_nocase(o, "emax=", &v)) {
        uint64_t n;
        // On a malformed number the earlier limit stays and the option is reported with 168.
        if (decimal(v, &n))
            set_maxerrors(static_cast<unsigned>(n));
        else
            alert(168, arg);
    } else if (strcasecmp(o, "ver") == 0) {
        reg_print_version("assembler");
        cleanup(0);
    } else if (has_prefix_nocase(o, "opt=", &v)) {
        opt_words(v);
    } else if (has_prefix_nocase(o, "errata=", &v)) {
        uint64_t n;
        if (decimal(v, &n))
            as_drv.errata = static_cast<uint32_t>(n);
        else
            alert(168, arg);
    } else if (has_prefix_nocase(o, "cmode=", &v)) {
        cmode_set(v);
    } else if (has_prefix_nocase(o, "udf=", &v)) {
        as_drv.udf = strcache_dup(v);
    } else if (strcasecmp(o, "lib") == 0) {
        as_drv.lib = true;
    } else if (strcasecmp(o, "maxizep") == 0) {
        as_drv.maxizep = true;
    } else if (has_prefix_nocase(o, "qvdebug=", &v)) {
        // the trace facility reads this option itself
    } else if (strcasecmp(o, "xinst") == 0) {
        as_drv.xinst = true;
    } else if (strcasecmp(o, "xident") == 0) {
        as_drv.xident = true;
    } else if (has_prefix_nocase(o, "cfgdata=", &v)) {
        if (strcmp(v, "disabled") == 0)
            as_drv.cfg_disabled = true;
        else
            as_drv.cfgdata = strcache_dup(v);
    } else if (werr_isOption(arg)) {
        // Tried after the names above, and before the option is rejected as unknown.
        werr_option(arg, 0);
    } else {
        alert(168, arg);
    }
}

void set_device(const char *name, bool replace)
{
    if (!*name)
        return;
    // "-mcpu=" passes replace and wins wherever it stands. Among the older spellings the first one
    // counts.
    if (!as_drv.device || replace)
        as_drv.device = upper(name);
}

void option(const char *arg)
{
    const char c = arg[1];
    const char *rest = arg + 2;
    const int u = toupper(static_cast<unsigned char>(c));
    if (c == '-') {
        long_option(arg);
        return;
    }
    // These tests come before the switch because their letters have a broader meaning there: "-W"
    // would be read as a warning level, "-ver=" as the V flag, and "-mcpu=" would be dropped with
    // the other "-m" options.
    if (c == 'W' && werr_isOption(arg)) {
        werr_option(arg, 0);
        return;
    }
    if (strncmp(arg, "-mcpu=", 6) == 0) {
        set_device(arg + 6, true);
        return;
    }
    if (c == 'm')
        return;
    if (strcmp(arg, "-ver=") == 0 || strncmp(arg, "-ver=", 5) == 0) {
        as_drv.version_text = strcache_dup(arg + 5);
        return;
    }
    uint64_t n = 0;
    switch (u) {
    case 'A':
        if (strcasecmp(arg, "-auto_inline") == 0)
            as_drv.auto_inline = true;
        else
            as_drv.asm_output = true;
        return;
    case 'B':
        // The letter was folded for the switch, so the real case is checked here. A lower-case b
        // leaves the switch and is taken as a device name.
        if (c == 'B') {
            if (*rest)
                as_drv.kept.push_back(strcache_dup(rest));
            return;
        }
        break;
    case 'C':
        if (*rest)
            as_drv.device_db = strcache_dup(rest);
        else
            as_drv.xref = true;
        return;
    case 'E':
        message_style(rest);
        return;
    case 'F':
        if (decimal(rest, &n)) {
            // Reported but still stored; as_write_listing replaces a length from 1 to 14 by 66.
            // Zero means not set and draws no message.
            if (n >= 1 && n <= 14)
                alert(835);
            as_drv.form_length = n;
        } else {
            // Text that is not a number makes the whole argument, without its dash, a device name.
            // The T case and the end of the function do the same.
            set_device(arg + 1, false);
        }
        return;
    case 'H':
        if (!*rest) {
            as_drv.hex = true;
            return;
        }
        break;
    case 'I':
        if (!*rest) {
            as_drv.list_all = true;
            return;
        }
        break;
    case 'L':
        as_drv.listing = true;
        if (*rest)
            as_drv.listing_name = strcache_dup(rest);
        return;
    case 'N':
        // These names are compared exactly. Other options with this letter are accepted without
        // effect.
        if (strcmp(arg, "-no_pa") == 0)
            as_drv.no_pa = true;
        else if (strcmp(arg, "-no_inline") == 0)
            as_drv.no_inline = true;
        else if (strcmp(arg, "-no_trans") == 0)
            as_drv.no_trans = true;
        return;
    case 'O':
        if (*rest)
            as_drv.output = strcache_dup(rest);
        else
            as_drv.optimize = true;
        return;
    case 'R':
        return;
    case 'T':
        if (decimal(rest, &n)) {
            if (n < 60 && n != 0)
                alert(834);
            as_drv.page_width = static_cast<uint32_t>(n);
        } else {
            set_device(arg + 1, false);
        }
        return;
    case 'V':
        as_drv.vflag = true;
        return;
    case 'W': {
        const char *p = rest;
        uint64_t level = 0;
        std::string digits;
        // A sign stays with the digits, so "-W-3" sets level -3. An exclamation mark anywhere in
        // the rest also makes warnings fail the run.
        if (*p == '-' || *p == '+')
            digits += *p++;
        while (isdigit(static_cast<unsigned char>(*p)))
            digits += *p++;
        if (!digits.empty() && digits != "-" && digits != "+")
            set_warnlevel(atoi(digits.c_str()));
        (void)level;
        if (strchr(rest, '!'))
            set_warnings_fail(1);
        return;
    }
    case 'X':
        return;
    default:
        break;
    }
    set_device(arg + 1, false);
}

// Wraps every symbol leaf reached through binary operators in low().
bool wrap_low(as_value_t *v, int depth)
{
    // Bounds the recursion; whatever lies deeper than 100 levels is left unwrapped.
    if (depth > 100)
        return false;
    const unsigned k = v->v_rtype;
    if (k == OBJ_CMPLX_NAME) {
        // The node is changed in place, so pointers to it stay valid: its content moves to a new
        // node that becomes the operand of low(). In foo+1 the leaf foo is wrapped, giving
        // low(foo)+1.
        as_value_t inner = *v;
        as_value_t *copy = expr_new();
        *copy = inner;
        *v = as_value_t{};
        v->v_rtype = OBJ_CMPLX_LOW;
        v->v_left = copy;
        return true;
    }
    // The range test relies on the order of the OBJ_CMPLX constants. Other kinds end the walk, so
    // a leaf already under low() or high() is not wrapped again.
    const bool binary = (k >= OBJ_CMPLX_ADD && k <= OBJ_CMPLX_XOR) || k == OBJ_CMPLX_MOD || k == OBJ_CMPLX_ASHR;
    if (!binary)
        return false;
    bool changed = false;
    // The call stands to the left of the "or" so that it is made even when changed is already
    // true; the other way round, the right operand could be skipped.
    if (v->v_left)
        changed = wrap_low(v->v_left, depth + 1) || changed;
    if (v->v_right)
        changed = wrap_low(v->v_right, depth + 1) || changed;
    return changed;
}

bool low_class(uint32_t op)
{
    // Instruction kinds for which as_implicit_lowhigh may wrap the first operand, provided the
    // access field is TK_b as well.
    switch (op) {
    case TK_SUBWF: case TK_BITOP: case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_BTFSX: case TK_SKIPF:
    case TK_LOGWF: case TK_INCDEC: case TK_ADDWF: case TK_MULWF: case TK_CPFS: case TK_MOVWF: case TK_CLRF:
        return true;
    default:
        return false;
    }
}

bool is_code_psect(const as_symbol_t *ps)
{
    const char *name = ps->s_name;
    if ((ps->s_flags & AS_SYM_NOTE) || ps->s_psect.p_noexec || !name || !*name)
        return false;
    // Has to come before the search for "text" below, which would accept this name.
    if (strncmp(name, "swtext", 6) == 0)
        return false;
    // cinit holds main's code after the start-up
    return strncmp(name, "intcode", 7) == 0 || strstr(name, "text") != nullptr || strcmp(name, "cinit") == 0;
}

// Writes the text of the -A output beside path (or into a device named as
// path), left for the end of the run to put in place.
bool write_text_file(const char *path)
{
    FILE *f = osd_output_open(&main_out, path, "w");
    if (!f) {
        alert(1220, path);
        return false;
    }
    asmtext_write_function_info(f);
    asmtext_write_program(f);
    summary_comments_write(f, false);
    // Flushing first brings out write errors that buffering would hide. On failure the pending
    // file is dropped, so an incomplete text is not put in place.
    if (fflush(f) != 0 || ferror(f)) {
        osd_output_abandon(&main_out);
        alert(1220, path);
        return false;
    }
    return true;
}

// An output that is also an input would be destroyed before it is read.
void refuse_output_over_input(const std::string &output)
{
    if (output.empty())
        return;
    // Compares the files behind the names with each input in turn and reports a match with 398.
    for (const char *in : as_drv.inputs)
        if (osd_same_file(output.c_str(), in))
            alert_noloc(398);
}

// Every output in place, or (after an error) none of them.
void finish_outputs(const std::string &out, const std::string &xref_name)
{
    // An error anywhere in the run drops everything pending, so files from an earlier run are not
    // replaced by a partial result.
    if (alert_has_errors()) {
        osd_output_abandon_all();
        return;
    }
    // An empty name means that the output was not opened, so there is nothing to commit. The main
    // output comes last, after the listing, its relocatable form and the cross reference.
    if (!listing_file.empty() && !osd_output_commit(&listing_out))
        alert_noloc(413, listing_file.c_str());
    if (!listing_commit_rlf())
        return;
    if (!xref_name.empty() && !osd_output_commit(&xref_out))
        alert_noloc(413, xref_name.c_str());
    if (!osd_output_commit(&main_out))
        alert(as_drv.asm_output ? 1220 : 1222, out.c_str());
}

} // namespace

std::string as_output_name(const char *input, const char *extension)
{
    std::string name = input ? input : "";
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A dot counts only in the last part of the path: "a/b.as" becomes "a/b.obj", while
    // "dir.v2/prog" keeps its directory and becomes "dir.v2/prog.obj".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    return name + "." + extension;
}

int as_options(int argc, char **argv)
{
    int i = 1;
    for (; i < argc; i++) {
        const char *a = argv[i];
        // The first argument without a dash ends the options. Its index is returned, and the
        // caller takes it and everything after it as inputs.
        if (a[0] != '-')
            break;
        if (!a[1]) {
            alert(168, a);
            continue;
        }
        option(a);
    }
    return i;
}

void as_parse_inputs()
{
    // The switches are copied to the modules before parsing, because nodes are made and listing
    // state is used while the source is read.
    node_ctx.optimize = as_drv.optimize;
    node_ctx.listing = false;
    src.vflag = as_drv.vflag;
    src.list_all = as_drv.list_all;
    src.listing = as_drv.listing && !as_drv.asm_output; // "list" and "nolist" switch it
    gram_opts.no_trans = as_drv.no_trans;
    gram_opts.xinst = as_drv.xinst;
    sym_init();
    macro_init();
    tlab_init();
    lex.radix = 10;
    for (const char *in : as_drv.inputs)
        src_add_input(in);
    // A Bison parser returns 2 when it runs out of memory; syntax errors return 1 and are not
    // handled here.
    const int r = yyparse();
    if (r == 2)
        alert(877);
    comments_drop_pending();
    // Waits for the end of parsing, since CONFIG statements may stand anywhere in the inputs.
    cfg_make_psects();
    // Undoes a RADIX directive or "r=" option from the source.
    lex.radix = 10;
    // Gives the hook installed below a valid position before a later step has set its own.
    as_model.cur_file = src.cur_file;
    as_model.cur_line = src.cur_line;
    set_alert_hook(node_location);
    // Needs the complete node list, because symbols used in conditions may get their values late
    // in the source.
    cond_resolve();
    for (as_psectlist_t *pl : as_model.psects)
        codecov_isPsect(pl->pl_psect);
}

void as_implicit_lowhigh()
{
    if (!cmode_test(CMODE_K18 | CMODE_K18E | CMODE_LMASM))
        return;
    for (as_psectlist_t *pl : as_model.psects) {
        if (!is_code_psect(pl->pl_psect))
            continue;
        // The node list of a psect ends in a marker whose op_type is 0, which stops the loop
        // before it.
        for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
            // Limits the change to instructions whose comment starts with ";#". The comments
            // written below start the same way, but a second pass changes nothing, since wrapped
            // operands are no longer plain names.
            if (!node_comment(n) || strncmp(node_comment(n), ";#", 2) != 0)
                continue;
            if (n->op_type == TK_MOVLB && n->n_op1.o_value.v_rtype == OBJ_CMPLX_NAME) {
                // The name moves to a new node first, and the operand is then cleared and rebuilt
                // as high(name). Clearing removes leftovers of the old value.
                as_value_t *copy = expr_new();
                *copy = n->n_op1.o_value;
                n->n_op1.o_value = as_value_t{};
                n->n_op1.o_value.v_rtype = OBJ_CMPLX_HI;
                n->n_op1.o_value.v_left = copy;
                node_set_comment(n, strcache_dup(";# assembler added high"));
            } else if (low_class(n->op_type) && n->n_access == TK_b) {
                if (wrap_low(&n->n_op1.o_value, 0))
                    node_set_comment(n, strcache_dup(";# assembler added low"));
            }
        }
    }
}

namespace {

// Procedural abstraction: once over the ungrouped code psects, once over
// each group; the new psects join the final pass.
void abstract_procedures(std::vector<as_symbol_t *> &code)
{
    // Shrinks code at the cost of extra calls, so it is tied to the space option and skipped for
    // debugging, for -no_pa and when either bit of the errata mask 0x11 is set.
    if (!as_drv.opt_space || as_drv.opt_debug || as_drv.no_pa || (as_drv.errata & 0x11))
        return;
    std::vector<as_symbol_t *> ungrouped;
    std::map<uint32_t, std::vector<as_symbol_t *>> groups;
    for (as_symbol_t *ps : code) {
        // Leaves out psects whose name starts with "int", although is_code_psect accepts
        // "intcode".
        if (strncmp(ps->s_name, "int", 3) == 0)
            continue;
        // Only psects marked minzor are kept apart by group number; the rest share the first run.
        if (ps->s_psect.p_optim & AS_POPT_MINZOR)
            groups[ps->s_psect.p_group].push_back(ps);
        else
            ungrouped.push_back(ps);
    }
    pa_opts.space = true;
    std::vector<std::vector<as_symbol_t *> *> runs{&ungrouped};
    for (auto &[number, members] : groups)
        runs.push_back(&members);
    for (std::vector<as_symbol_t *> *run : runs) {
        // Started afresh for each run, so code is shared within a set of psects but not between
        // two groups.
        pa_init();
        for (as_symbol_t *ps : *run)
            pa_addPsect(ps);
        pa_run();
        for (as_symbol_t *ps : pa_psects())
            if (std::find(code.begin(), code.end(), ps) == code.end())
                code.push_back(ps);
    }
    // Moving code into new psects makes the recorded references outdated, so they are dropped and
    // built again for the whole model.
    for (as_psectlist_t *pl : as_model.psects) {
        psect_drop_refs(pl->pl_psect);
        psect_build_refs(pl->pl_psect);
    }
}

} // namespace

// Collects the code psects, inlines and then optimizes, passing abstract_procedures to opt_run to
// be called from there. Inlining goes first so that the optimizer sees the merged code.
void as_optimize()
{
    // Output is abandoned after an error, and a broken model (a label
    // defined twice) can keep the flow rules turning until the guard.
    if (alert_has_errors())
        return;
    // Works directly on the shared vector, so psects removed or added by the passes are reflected
    // when as_errata uses it.
    std::vector<as_symbol_t *> &code = code_psects;
    code.clear();
    code_psects_known = true;
    for (as_psectlist_t *pl : as_model.psects)
        if (is_code_psect(pl->pl_psect))
            code.push_back(pl->pl_psect);
    opt_state.errata = as_drv.errata;
    opt_state.codecov = codecov_mode();
    opt_state.guard = &as_drv.guard;
    // as_main has set the guard already; a limit of zero means the function was called without it.
    // opt_state.guard points at as_drv.guard, so the new value is seen there too.
    if (!as_drv.guard.lg_limit)
        as_drv.guard = loopguard_create(500000000);
    if (!as_drv.no_inline && !as_drv.opt_debug) {
        inline_opts.auto_inline = as_drv.auto_inline;
        inline_opts.kept = as_drv.kept;
        inline_run(code);
    }
    opt_run(code, abstract_procedures);
}

void as_errata(const char *output)
{
    if (!errata_wanted(as_drv.errata))
        return;
    // Without a run of as_optimize the list is collected here; otherwise it is taken as the passes
    // left it.
    if (!code_psects_known) {
        code_psects.clear();
        for (as_psectlist_t *pl : as_model.psects)
            if (is_code_psect(pl->pl_psect))
                code_psects.push_back(pl->pl_psect);
    }
    const uint64_t count = errata_run(code_psects);
    // The output path is part of the symbol name, which keeps the counts of several modules apart.
    const std::string name = std::string("__cntErrataNOP_") + (output ? output : "");
    as_symbol_t *s = sym_define_predefined(name.c_str(), static_cast<int64_t>(count));
    // a source that names it gets the count too
    s->s_flags = (s->s_flags & ~(AS_SYM_UNDEF | AS_SYM_EXTERN)) | AS_SYM_GLOBAL | AS_SYM_SET;
    s->s_value = expr_const(static_cast<int64_t>(count));
    // Gives the symbol at least one use, so that it counts as referenced even if the source does
    // not name it.
    if (!s->s_uses)
        s->s_uses = 1;
}

void as_prepare_output()
{
    // -A text declares them global; assembled again, they get their values
    for (const auto &[name, value] : {std::pair{"isa$xinst", as_drv.xinst ? 1 : 0}, {"isa$std", as_drv.xinst ? 0 : 1}}) {
        as_symbol_t *s = sym_define_predefined(name, value);
        // Exactly one of the two symbols is 1. A symbol that the source merely mentioned or
        // declared is still undefined here and gets its value now.
        if (s->s_flags & AS_SYM_UNDEF) {
            s->s_flags = (s->s_flags & ~(AS_SYM_UNDEF | AS_SYM_EXTERN)) | AS_SYM_GLOBAL | AS_SYM_SET;
            s->s_value = expr_const(value);
        }
    }
}

void as_hand_directives()
{
    const direct_fnconf_t &fc = direct.fnconf;
    // Without a FNCONF directive the psect name is null and the writer keeps its own setting.
    if (fc.fc_psect)
        objout_set_fnconf(fc.fc_psect, fc.fc_local, fc.fc_arg, fc.fc_depth);
    for (const std::vector<as_symbol_t *> &group : direct.fnalign) {
        // The names are gathered in the order of the directive; symbols without a name are left
        // out.
        std::vector<const char *> names;
        for (const as_symbol_t *s : group)
            if (s && s->s_name)
                names.push_back(s->s_name);
        objout_add_align_group(names);
    }
}

bool as_write_object(const char *path)
{
    enc_opts.optimize = as_drv.optimize;
    enc_opts.no_trans = as_drv.no_trans;
    enc_opts.errata = as_drv.errata;
    objout_opts.xident = as_drv.xident;
    objout_opts.xinst = as_drv.xinst;
    objout_opts.lib = as_drv.lib;
    // Layout precedes both the listing and the encoding, which need final addresses.
    enc_layout_all();
    if (!listing_file.empty())
        as_write_listing(listing_out.o_stream);
    objout_open(objout_machine());
    if (!listing_file.empty())
        objout_set_listing(rlf_file.c_str(), listing_file.c_str());
    // Handed over after the object is opened and before the first psect is encoded.
    as_hand_directives();
    // A psect whose first node is the end marker is empty and is not encoded.
    for (as_psectlist_t *pl : as_model.psects)
        if (pl->pl_head.n_next != &pl->pl_end)
            enc_psect(pl->pl_psect);
    objout_finish();
    // Encoding can report errors of its own, and then no object is written. Otherwise it stays
    // pending in main_out for finish_outputs.
    if (alert_has_errors())
        return false;
    return objout_write_pending(path, &main_out);
}

void as_write_listing(FILE *out)
{
    // The command line comes first, then the source, then 132. A source width counts from 60 on,
    // so "c=50" passes in list_options but still gives 132 here.
    if (as_drv.page_width == 0)
        as_drv.page_width = direct.page_width >= 60 ? direct.page_width : 132;
    if (as_drv.form_length == 0 && direct.page_length >= 15)
        as_drv.form_length = direct.page_length;
    // Catches the short lengths that "-F" reports but stores. Zero is left as it is.
    if (as_drv.form_length >= 1 && as_drv.form_length <= 14)
        as_drv.form_length = 66;
    asmtext_opts.hex = as_drv.hex;
    // A named variable because opts.version keeps just a pointer to its text, which has to last
    // until the listing is written.
    const std::string version = std::string(as_drv.version_text ? as_drv.version_text : "") + " build 20240725155939 ";
    listing_options_t opts;
    opts.page_width = as_drv.page_width;
    opts.form_length = as_drv.form_length;
    opts.version = version.c_str();
    opts.title = direct.title ? direct.title : "";
    opts.subtitle = direct.subtitle ? direct.subtitle : "";
    if (!rlf_file.empty())
        listing_open_rlf(rlf_file.c_str(), "Veltrona ZEP18");
    listing_write(out, opts);
    listing_finish_rlf(false);
    // The flush makes delayed write errors visible while they can still be reported as an error of
    // the run.
    if (fflush(out) != 0 || ferror(out))
        alert_noloc(413, listing_file.c_str());
}

bool as_write_assembly(const char *path)
{
    // The page sizes come from the command line here; directives in the source are not consulted
    // as they are for a listing.
    asmtext_opts.hex = as_drv.hex;
    asmtext_opts.form_length = as_drv.form_length;
    asmtext_opts.page_width = as_drv.page_width;
    return write_text_file(path);
}

// Keeps to an order that the steps depend on: options, device, configuration data, output names
// and their checks, parsing, model changes, writing, and at last putting the files in place. The
// exit code is 1 if an error was counted.
int as_main(int argc, char **argv)
{
    as_drv.guard = loopguard_create(500000000);
    set_default_formats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
    // A single "@file" argument makes that file the standard input, from which getargs takes the
    // arguments. If it cannot be opened, argc becomes 1, so no input remains and message 836
    // follows.
    if (argc == 2 && argv[1][0] == '@') {
        if (!freopen(argv[1] + 1, "r", stdin)) {
            alert(1217, argv[1] + 1);
            argc = 1;
        } else {
            argv = getargs(0, "ASZEP18");
            argc = getargs_count();
        }
    } else if (argc <= 1) {
        argv = getargs(0, "ASZEP18");
        argc = getargs_count();
    }
    const int first = as_options(argc, argv);
    set_use_formats(as_drv.msg_mode);
    if (!as_drv.device)
        alert(2042);
    chip_info_t *dev = chipinfo_get(as_drv.device_db, as_drv.device);
    as_set_device(dev);
    sfr_init(dev);
    if (as_drv.maxizep)
        chip_maximize(dev);
    // "--cfgdata=disabled" goes before a given file, and that before the device's own file, which
    // is looked up by alias if there is one and by name otherwise.
    if (as_drv.cfg_disabled)
        cfg_disable();
    else if (as_drv.cfgdata)
        cfg_init(as_drv.cfgdata);
    else if (dev)
        // a device without a data file of its own has no configuration data
        cfg_init(cfgdata_path(dev->c_alias && *dev->c_alias ? dev->c_alias : dev->c_name, false));
    if (as_drv.udf) {
        html_open(as_drv.udf, "Assembler information for ", as_drv.udf, "udf_styles.css");
        html_startFrames(3);
        html_open_flag = true;
        html_anchor("AS");
        html_heading(1, "Assembler");
        html_commandLine(argv, argc, "aszep18");
    }
    if (first >= argc)
        alert(836);
    for (int i = first; i < argc; i++)
        as_drv.inputs.push_back(strcache_dup(argv[i]));
    // Names that are not given come from the first input, even when several are assembled
    // together.
    const std::string out = as_drv.output ? as_drv.output
                                          : as_output_name(as_drv.inputs[0], as_drv.asm_output ? "opt" : "obj");
    std::string list_name, xref_name;
    if (as_drv.listing && !as_drv.asm_output)
        list_name = as_drv.listing_name ? as_drv.listing_name : as_output_name(as_drv.inputs[0], "lst");
    if (as_drv.xref)
        xref_name = as_output_name(as_drv.inputs[0], "crf");
    // Before anything is opened or written.
    refuse_output_over_input(out);
    refuse_output_over_input(list_name);
    if (!list_name.empty())
        refuse_output_over_input(as_output_name(list_name.c_str(), "rlf"));
    refuse_output_over_input(xref_name);
    FILE *xref = nullptr;
    if (as_drv.xref) {
        // Opened before parsing because symbols are recorded in it while the source is read.
        xref = osd_output_open(&xref_out, xref_name.c_str(), "w");
        if (!xref)
            alert(461, "cross reference", xref_name.c_str());
        sym_set_xref(xref);
    }

    as_parse_inputs();
    if (!list_name.empty()) {
        // The file names are set only when the listing could be opened; later steps take an empty
        // listing_file to mean that no listing is wanted.
        if (osd_output_open(&listing_out, list_name.c_str(), "w")) {
            listing_file = list_name;
            rlf_file = as_output_name(list_name.c_str(), "rlf");
        } else {
            alert(1219, list_name.c_str());
        }
    }
    as_implicit_lowhigh();
    if (as_drv.optimize)
        as_optimize();
    // Follows the optimizer, since later changes to the code could undo the workarounds it
    // inserts.
    as_errata(out.c_str());
    as_prepare_output();
    if (as_drv.asm_output)
        as_write_assembly(out.c_str());
    else
        as_write_object(out.c_str());

    // Detached before finish_outputs closes the file, so that nothing more is written to it.
    if (xref)
        sym_set_xref(nullptr);
    if (html_open_flag) {
        html_open_flag = false;
        if (!html_close())
            alert_noloc(413, as_drv.udf);
    }
    finish_outputs(out, xref_name);
    return alert_has_errors() ? 1 : 0;
}

void as_driver_reset()
{
    as_drv = as_driver_t{};
    opt_reset();
    inline_reset();
    errata_reset();
    listing_reset();
    listing_file.clear();
    rlf_file.clear();
    // Pending files of a run that broke off are dropped and not put in place.
    osd_output_abandon(&main_out);
    osd_output_abandon(&listing_out);
    osd_output_abandon(&xref_out);
    code_psects.clear();
    code_psects_known = false;
    pa_reset();
    msg_line = 0;
    html_open_flag = false;
}

void as_reset_all()
{
    objout_reset();
    enc_reset();
    asmtext_reset();
    as_driver_reset();
    src_reset();
    macro_reset();
    node_reset();
    lex_reset();
    sym_reset();
    expr_reset();
    gram_reset();
    // The hook reads positions from as_model, which no longer belong to a run once the modules are
    // reset.
    set_alert_hook(nullptr);
}
