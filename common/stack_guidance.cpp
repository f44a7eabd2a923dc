// Stack usage guidance and the stack usage estimates report.
#include "stack_guidance.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "osdep_path.h"
#include "qvinstdir.h"
#include "stringcache.h"

namespace {

const char GUIDANCE_HEADING[] =
    "=============================== STACK USAGE GUIDANCE ================================\n\n";
const char ESTIMATES_HEADING[] =
    "=========================== STACK USAGE ESTIMATES REPORT ============================\n\n";
const char CLOSING[] = "=====================================================================================\n";
// Twenty blanks, the width of the "Calls:" label with its padding, so continuation lines align
// with the text after the label.
const char CALLS_INDENT[] = "                    ";

// The model every report of this run uses, fixed on first use.
bool stack_guidance_model_known = false;
md_stkopt_t stack_guidance_model = MD_STKOPT_ATTR_UNKNOWN;
// Where the compiler's own library sources lie.
bool library_dir_known = false;
const char *library_dir = nullptr;

const char *model_name(uint32_t model)
{
    switch (model) {
    case MD_STKOPT_ATTR_COMPILED:
        return "compiled";
    case MD_STKOPT_ATTR_HYBRID:
        return "hybrid";
    case MD_STKOPT_ATTR_SOFTWARE:
        return "software";
    default:
        return "unknown";
    }
}

const char *plural(uint32_t n)
{
    return n == 1 ? "" : "s";
}

const char *level_name(const md_intlevel_t *l)
{
    const char *name = md_getIntLevelName(l);
    return name ? name : "";
}

// An unnamed level, or one just called "interrupt".
bool generic_level(const md_intlevel_t *l)
{
    const char *name = level_name(l);
    return !*name || !strcmp(name, "interrupt");
}

// Prefers the readable name and falls back to the symbol when the metadata has no name.
const char *function_name(const md_function_t *f)
{
    const char *name = md_getFunctionName(f);
    return name ? name : md_getFunctionSymbol(f);
}

// Starts from the declared model and lets stack_guidance_model_cb turn it into hybrid when a
// called function contradicts it. The answer is kept for later calls whatever metadata they pass,
// so stack_guidance_reset must come before a different program is reported.
md_stkopt_t effective_model(md_metadata_t *m)
{
    if (!stack_guidance_model_known) {
        md_stkopt_t model = md_getStkopt(m);
        md_walkAll(m, stack_guidance_model_cb, &model);
        stack_guidance_model = model;
        stack_guidance_model_known = true;
    }
    return stack_guidance_model;
}

bool compiled_model(md_metadata_t *m)
{
    return effective_model(m) == MD_STKOPT_ATTR_COMPILED;
}

const char *zep_dir()
{
    // The separate flag lets a null directory count as an answer too, so the lookup is not
    // repeated.
    if (!library_dir_known) {
        library_dir = qvinstdir(QVINSTDIR_ZEP);
        library_dir_known = true;
    }
    return library_dir;
}

// Path prefix, either separator matching either.
bool path_begins_with(const char *path, const char *dir)
{
    // A path shorter than dir fails at its terminating zero, which differs from the remaining
    // character of dir, so the loop does not run past its end.
    for (; *dir; path++, dir++) {
        bool same = *path == *dir || (osd_is_sep(*path) && osd_is_sep(*dir));
        if (!same)
            return false;
    }
    return true;
}

// The two conditions under which stack figures cannot be predicted; the reports then name the
// cause instead of printing a number.
struct found_t {
    bool recursion;
    bool externs;
    bool any() const { return recursion || externs; }
};

found_t root_findings(md_root_t *r)
{
    // The callbacks only ever set their flag to true, so both flags must start out false.
    found_t f = {};
    md_walkRoot(r, stack_guidance_has_recursion, &f.recursion);
    md_walkRoot(r, stack_guidance_has_externs, &f.externs);
    return f;
}

found_t level_findings(md_intlevel_t *l)
{
    found_t f = {};
    md_walkIntLevel(l, stack_guidance_has_recursion, &f.recursion);
    md_walkIntLevel(l, stack_guidance_has_externs, &f.externs);
    return f;
}

// "recursion", "calls to external functions" or both.
void print_causes(FILE *fp, found_t f)
{
    if (f.recursion)
        fputs("recursion", fp);
    if (f.recursion && f.externs)
        fputs(" and ", fp);
    if (f.externs)
        fputs("calls to external functions", fp);
}

void print_sorted_symbols(FILE *fp, const vec_t *functions)
{
    // Sorting a copy leaves the caller's list in its order; freeing the copy does not touch the
    // functions it points to.
    vec_t *sorted = vec_copy(functions);
    vec_sort(sorted, stack_guidance_cmp_symbols);
    for (uint32_t i = 0; i < vec_size(sorted); i++)
        fprintf(fp, "   %s\n", md_getFunctionSymbol(static_cast<md_function_t *>(vec_elementAt(sorted, i))));
    vec_free(sorted);
}

// Tells whether the function is the root of an interrupt call-graph. The loop starts at 1 because
// level 0 holds the main call-graph.
bool is_nonzero_level_root(md_metadata_t *m, const md_function_t *f)
{
    for (uint32_t i = 1; i < md_countIntLevels(m); i++) {
        md_intlevel_t *l = md_getIntLevelAt(m, i);
        for (uint32_t r = 0; r < md_countRoots(l); r++)
            if (md_getRootFunction(md_getRootAt(l, r)) == f)
                return true;
    }
    return false;
}

// Caution 5: a level that uses more software stack than it was given.
void print_overflow_caution(FILE *fp, unsigned number, md_intlevel_t *l, uint32_t index)
{
    // Findings change the whole sentence. With recursion and 64 bytes allocated, level 0 reads
    // "Due to recursion the main call-graph might use more software stack than the 64 bytes
    // allocated."; without findings and with 80 bytes used it reads "The main call-graph uses more
    // software stack (80 bytes) than was allocated (64 bytes)."
    found_t f = level_findings(l);
    fprintf(fp, "%u) ", number);
    if (f.any()) {
        fputs("Due to ", fp);
        print_causes(fp, f);
        fputs(" the ", fp);
    }
    if (index == 0) {
        fprintf(fp, "%smain call-graph ", f.any() ? "" : "The ");
    } else {
        bool one = md_countRoots(l) == 1;
        // A level with a single root is definite and takes "The". Otherwise the article follows
        // the next word: "An" before "interrupt", "A" before a quoted level name.
        const char *article = f.any() ? "" : one ? "The" : generic_level(l) ? "An" : "A";
        if (generic_level(l))
            fprintf(fp, "%s interrupt service routine ", article);
        else
            fprintf(fp, "%s \"%s\" interrupt service routine ", article, level_name(l));
    }
    uint32_t used = md_getIntLevelSwStackUsed(l), alloc = md_getIntLevelSwStackAlloc(l);
    // With recursion or external calls the used figure is incomplete, so it is left out and only
    // the allocation is stated.
    if (f.any())
        fprintf(fp, "might use more software stack than the %u byte%s allocated.\n\n", alloc, plural(alloc));
    else
        fprintf(fp, "uses more software stack (%u byte%s) than was allocated (%u byte%s).\n\n", used, plural(used),
                alloc, plural(alloc));
}

// Caution 6: the service routines of a level that need allowances.
void print_isr_caution(FILE *fp, md_metadata_t *m, unsigned number, md_intlevel_t *l, uint32_t index)
{
    uint32_t n = md_countRoots(l);
    // A generic level has no telling name, so several routines are identified by the level's
    // number: two routines on level 1 as third caution give "3) There are 2 interrupt level 1
    // service routines detected:".
    if (!generic_level(l))
        fprintf(fp, "%u) There %s %u \"%s\" interrupt service routine%s detected:\n", number, n == 1 ? "is" : "are", n,
                level_name(l), plural(n));
    else if (n == 1)
        fprintf(fp, "%u) There is 1 interrupt service routine%s detected:\n", number, "");
    else
        fprintf(fp, "%u) There %s %u interrupt level %u service routine%s detected:\n", number, "are", n, index, "s");
    for (uint32_t r = 0; r < n; r++) {
        md_root_t *root = md_getRootAt(l, r);
        fprintf(fp, "   %s() call-graph%s ", function_name(md_getRootFunction(root)), compiled_model(m) ? "" : ",");
        // The device's total is left out here, because the figure covers one routine and not the
        // program.
        stack_guidance_print_estimate(fp, m, root, false);
        fputc('\n', fp);
    }
    fputs("You must add stack allowances for those functions.\n\n", fp);
}

// Prints the cautions that apply, numbered without gaps because n grows only when one is printed.
// Level 0 must have exactly one root, which stack_guidance_print checks beforehand. The conditions
// mirror those in stack_guidance_cautions: a new caution added only here would stay unprinted
// whenever no other one applies.
void print_cautions(FILE *fp, md_metadata_t *m, const stack_cautions_t &c)
{
    unsigned n = 0;
    md_intlevel_t *l0 = md_getIntLevelAt(m, 0);
    // The declared model is used and not the effective one, which would already have become hybrid
    // through the very mixture that is to be reported.
    md_stkopt_t declared = md_getStkopt(m);
    if (vec_size(c.recursive)) {
        fprintf(fp, "%u) Recursion has been detected:\n", ++n);
        print_sorted_symbols(fp, c.recursive);
        fputs("No stack usage predictions can be made.\n\n", fp);
    }
    if (vec_size(c.externs)) {
        fprintf(fp, "%u) Calls to external functions have been detected:\n", ++n);
        print_sorted_symbols(fp, c.externs);
        fputs("No stack usage predictions can be made.\n\n", fp);
    }
    // Only functions of the opposite kind contradict a declaration. A hybrid or unknown
    // declaration has no opposite, so no list is chosen.
    const vec_t *offending = declared == MD_STKOPT_ATTR_COMPILED   ? c.soft
                             : declared == MD_STKOPT_ATTR_SOFTWARE ? c.compiled
                                                                   : nullptr;
    if (vec_size(offending)) {
        bool compiled = declared == MD_STKOPT_ATTR_COMPILED;
        fprintf(fp, "%u) The program uses a %s stack model, however, some %s stack functions are present:\n", ++n,
                compiled ? "compiled" : "software", compiled ? "software" : "compiled");
        print_sorted_symbols(fp, offending);
        fputs("\n", fp);
    }
    uint32_t size = md_getHwstkSize(m), l0_used = md_getIntLevelHwStackUsed(l0);
    uint32_t total = md_getTotalHwStackUsed(m);
    bool sized = md_hasHwstkSize(m);
    // The main call-graph alone exceeds the device. With recursion or external calls in it the
    // figure would be incomplete, so nothing is claimed.
    if (sized && !root_findings(md_getRootAt(l0, 0)).any() && size < l0_used)
        fprintf(fp, "%u) The main call-graph uses more hardware stack levels (%u) than is\navailable on the device (%u).\n\n",
                ++n, l0_used, size);
    for (uint32_t i = 0; i < md_countIntLevels(m); i++) {
        md_intlevel_t *l = md_getIntLevelAt(m, i);
        // The test is strict: a level that uses exactly what it was allocated gets no caution.
        if (l && md_getIntLevelSwStackAlloc(l) < md_getIntLevelSwStackUsed(l))
            print_overflow_caution(fp, ++n, l, i);
    }
    for (uint32_t i = 1; i < md_countIntLevels(m); i++) {
        md_intlevel_t *l = md_getIntLevelAt(m, i);
        if (l && md_countRoots(l))
            print_isr_caution(fp, m, ++n, l, i);
    }
    // Main fits the device but the sum over the levels does not, so this caution and the one on
    // the main call-graph alone exclude each other. With 8 levels available, 6 used by main, 3 by
    // one interrupt level and a total of 9, the text shows "(9 = 6+3)".
    if (sized && l0_used <= size && size < total && !vec_size(c.recursive) && !vec_size(c.externs)) {
        fprintf(fp, "%u) The program might use more hardware stack levels (%u = %u", ++n, total, l0_used);
        // Level 0 is skipped because its share already stands as the first term of the sum.
        for (uint32_t i = 1; i < md_countIntLevels(m); i++)
            if (md_intlevel_t *l = md_getIntLevelAt(m, i))
                fprintf(fp, "+%u", md_getIntLevelHwStackUsed(l));
        fprintf(fp,
                ") than is\n   available on the device (%u).\nYou must add stack allowances for any interrupt service "
                "routines.\n\n",
                size);
    }
    if (md_getOptimlevel(m) == 's')
        fprintf(fp,
                "%u) Current optimization level might use a level of hardware stack.\nYou must add a hardware stack "
                "allowance for this feature.\n\n",
                ++n);
    if (uint32_t levels = md_getDebuggerHwstk(m))
        fprintf(fp,
                "%u) The selected debugger requires %u level%s of hardware stack.\nYou must add a hardware stack "
                "allowance for this feature.\n\n",
                ++n, levels, plural(levels));
}

void free_cautions(stack_cautions_t &c)
{
    // Frees the lists but not the functions in them. A list may be null, since
    // stack_guidance_filter hands a null list back unchanged.
    for (vec_t *v : {c.recursive, c.externs, c.soft, c.compiled})
        if (v)
            vec_free(v);
}

// Carries the output and the set of printed functions through the single context pointer of the
// walk; it owns neither.
struct edge_printer_t {
    FILE *fp;
    ptrset_t *printed;
};

// Prints the totals of one level and then, root by root, the functions reached from it. The set is
// borrowed from the caller; it must be empty on entry and is empty again on return.
void print_level_estimates(FILE *fp, md_metadata_t *m, md_intlevel_t *l, ptrset_t *printed)
{
    fprintf(fp, "\nInterrupt-level: %s\n", level_name(l));
    if (!md_countRoots(l)) {
        fputs("    Unused.\n", fp);
        return;
    }
    found_t f = level_findings(l);
    const char *hw, *sw;
    if (f.any()) {
        const char *cause = f.recursion && f.externs ? "recursion and calls to external functions"
                            : f.recursion            ? "recursion"
                                                     : "calls to external functions";
        // One text serves both stacks, since either cause makes both figures unknown.
        hw = sw = strcache_printf("Unknown (due to %s)", cause);
    } else {
        uint32_t levels = md_getIntLevelHwStackUsed(l);
        uint32_t used = md_getIntLevelSwStackUsed(l), alloc = md_getIntLevelSwStackAlloc(l);
        hw = strcache_printf("%u level%s", levels, plural(levels));
        const char *used_text = strcache_printf("%u", used);
        // An allocation of 0 drops the comparison: 40 bytes used print as "40 of 64 bytes
        // allocated" or, without an allocation, as "40 bytes".
        sw = alloc ? strcache_printf("%s of %u bytes allocated", used_text, alloc)
                   : strcache_printf("%s byte%s", used_text, plural(used));
    }
    fprintf(fp, "    Estimated total hardware stack: %s\n", hw);
    if (!compiled_model(m))
        fprintf(fp, "    Estimated total software stack: %s\n", sw);
    for (uint32_t r = 0; r < md_countRoots(l); r++) {
        md_root_t *root = md_getRootAt(l, r);
        fputs("ROOT ", fp);
        // The walk delivers call edges, so a root that calls nothing would be missing without this
        // line. A root that does call is not printed twice, because the set already holds it.
        stack_guidance_print_function(fp, md_getRootFunction(root), printed);
        edge_printer_t ctx = {fp, printed};
        md_walkRoot(root, stack_guidance_print_edge, &ctx);
        // Emptied after each root, so a function shared by two roots is listed in full under both.
        ptrset_clear(printed);
    }
}

} // namespace

// Walk callback that sets the bool behind context when either end of the edge is recursive. It
// returns 0 once the answer is settled and 1 while the walk still has something to find.
int stack_guidance_has_recursion(md_callee_t *edge, uint32_t, void *context)
{
    if (md_isFunctionRecursive(md_getCalleeCaller(edge)) || md_isFunctionRecursive(md_getCalleeFunction(edge))) {
        *static_cast<bool *>(context) = true;
        return 0;
    }
    return 1;
}

int stack_guidance_has_externs(md_callee_t *edge, uint32_t, void *context)
{
    // Only the called end is tested, unlike in the recursion callback.
    if (md_isFunctionExtern(md_getCalleeFunction(edge))) {
        *static_cast<bool *>(context) = true;
        return 0;
    }
    return 1;
}

// Walk callback that checks each called function against the model found so far: a compiled
// program reaching a software stack function becomes hybrid, and so does the reverse.
int stack_guidance_model_cb(md_callee_t *edge, uint32_t, void *context)
{
    auto *model = static_cast<md_stkopt_t *>(context);
    md_function_t *f = md_getCalleeFunction(edge);
    bool on_compiled = md_getFunctionUsesCstack(f);
    if ((*model == MD_STKOPT_ATTR_COMPILED && !on_compiled) || (*model == MD_STKOPT_ATTR_SOFTWARE && on_compiled)) {
        *model = MD_STKOPT_ATTR_HYBRID;
        return 0;
    }
    // Goes on only while the model can still be contradicted. A declared hybrid or unknown model
    // ends the matter at the first edge and stays as it is.
    return *model == MD_STKOPT_ATTR_COMPILED || *model == MD_STKOPT_ATTR_SOFTWARE;
}

int stack_guidance_cmp_symbols(const void *a, const void *b)
{
    // The sort passes pointers to the vector's slots, not the functions themselves, hence the
    // extra indirection.
    const auto *x = *static_cast<md_function_t *const *>(a);
    const auto *y = *static_cast<md_function_t *const *>(b);
    return strcmp(md_getFunctionSymbol(x), md_getFunctionSymbol(y));
}

// Takes over the list it is given: an empty or null one comes back as it is, any other is freed
// and replaced by a new list. Callers must go on with the returned pointer only.
vec_t *stack_guidance_filter(md_metadata_t *m, vec_t *functions)
{
    if (!functions || !vec_size(functions))
        return functions;
    const char *dir = zep_dir();
    vec_t *kept = vec_new();
    for (uint32_t i = 0; i < vec_size(functions); i++) {
        auto *f = static_cast<md_function_t *>(vec_elementAt(functions, i));
        const char *file = md_getFunctionSourceFile(f);
        // Interrupt roots and functions from the library's own sources are not reported as
        // contradicting the model. Without a known directory or source file only the root test
        // applies.
        if (is_nonzero_level_root(m, f) || (dir && file && path_begins_with(file, dir)))
            continue;
        vec_add(kept, f);
    }
    vec_free(functions);
    return kept;
}

// Fills all four lists whatever the result, so the caller has to free them even when false is
// returned. The result tells whether the report needs its section of cautions.
bool stack_guidance_cautions(md_metadata_t *m, stack_cautions_t *out)
{
    out->recursive = md_getRecursiveFunctions(m);
    out->externs = md_getExternFunctions(m);
    out->soft = stack_guidance_filter(m, md_getNonCstackFunctions(m));
    out->compiled = stack_guidance_filter(m, md_getCstackFunctions(m));
    bool short_level = false;
    for (uint32_t i = 0; i < md_countIntLevels(m); i++) {
        md_intlevel_t *l = md_getIntLevelAt(m, i);
        // The same strict comparison as in print_cautions, so a level counts here exactly when its
        // overflow is printed there.
        short_level |= l && md_getIntLevelSwStackAlloc(l) < md_getIntLevelSwStackUsed(l);
    }
    md_stkopt_t declared = md_getStkopt(m);
    // The two stack function lists count only under the opposite declared model; under another
    // model they may hold entries without causing a caution.
    return short_level || md_countIntLevels(m) > 1 || md_getOptimlevel(m) == 's' || md_getDebuggerHwstk(m) != 0 ||
           (md_hasHwstkSize(m) && md_getHwstkSize(m) < md_getTotalHwStackUsed(m)) || vec_size(out->recursive) ||
           vec_size(out->externs) || (declared == MD_STKOPT_ATTR_COMPILED && vec_size(out->soft)) ||
           (declared == MD_STKOPT_ATTR_SOFTWARE && vec_size(out->compiled));
}

// Writes only the middle of a sentence; the callers supply the subject before it and the line end
// after it. With 3 of 8 levels and 40 bytes on a level named "low" it gives: uses an estimated 3
// of 8 hardware stack locations and 40 bytes of "low" software stack.
void stack_guidance_print_estimate(FILE *fp, md_metadata_t *m, md_root_t *root, bool with_total)
{
    found_t f = root_findings(root);
    bool compiled = compiled_model(m);
    if (!f.any()) {
        uint32_t hw = md_getRootHwStackUsed(root);
        fprintf(fp, "uses an estimated %u ", hw);
        if (with_total && md_hasHwstkSize(m))
            fprintf(fp, "of %u ", md_getHwstkSize(m));
        fprintf(fp, "hardware stack location%s", plural(hw));
        // Under the compiled model no byte count is given, only the fact that such a stack is
        // used.
        if (compiled) {
            fputs(" and a compiled stack", fp);
        } else {
            uint32_t sw = md_getRootSwStackUsed(root);
            fprintf(fp, " and %u byte%s of \"%s\" software stack", sw, plural(sw), level_name(md_getRootIntLevel(root)));
        }
        return;
    }
    // With a finding no figure is printed for either stack, and the causes follow in brackets.
    fputs("an unknown amount of hardware", fp);
    if (!compiled)
        fputs(" and software stack", fp);
    fputs(" (due to ", fp);
    if (f.recursion)
        fputs("recursion", fp);
    if (f.recursion && f.externs)
        fputs(" and ", fp);
    if (f.externs)
        fputs("external functions", fp);
    fputs(")", fp);
    if (compiled)
        fputs(" and a compiled stack", fp);
}

// Describes a function once per set: the function is entered before its text is written, and later
// calls for it do nothing. A null function is ignored, which lets callers pass on an edge without
// a known target.
void stack_guidance_print_function(FILE *fp, md_function_t *f, ptrset_t *printed)
{
    if (!f || ptrset_contains(printed, f))
        return;
    ptrset_add(printed, f);
    fprintf(fp, "Function: %s", md_getFunctionSymbol(f));
    if (md_isFunctionExtern(f)) {
        fputs(" (external)\n", fp);
        // An external function gets the same four labels as the others, so each entry has the same
        // layout.
        for (const char *what : {"    Defined at:     ", "    Hardware stack: ", "    Data stack:     ",
                                 "    Calls:          "})
            fprintf(fp, "%sUnknown (external function)\n", what);
        return;
    }
    if (md_isFunctionRecursive(f))
        fputs(" (recursive)", fp);
    fputc('\n', fp);
    const char *file = md_getFunctionSourceFile(f);
    fprintf(fp, "    Defined at:     line %u in %s\n", md_getFunctionSourceLine(f), file ? file : "<unknown>");
    uint32_t hw = md_getFunctionHwStackUsed(f);
    fprintf(fp, "    Hardware stack: %u level%s used\n", hw, plural(hw));
    fputs("    Data stack:     Uses ", fp);
    if (md_getFunctionUsesCstack(f)) {
        fputs("the compiled stack\n", fp);
    } else {
        // This is the function's own frame; what its callees use is not included.
        uint32_t sw = md_getFunctionSwStackUsed(f);
        fprintf(fp, "a software stack\n%s%u byte%s used by its stack frame\n", CALLS_INDENT, sw, plural(sw));
    }
    fputs("    Calls:          ", fp);
    uint32_t n = md_countCallees(f);
    if (!n)
        fputs("Nothing\n", fp);
    for (uint32_t i = 0; i < n; i++) {
        md_callee_t *c = md_getCalleeAt(f, i);
        md_function_t *callee = md_getCalleeFunction(c);
        // The first callee follows the label on the same line, the later ones are indented to
        // stand below it. A callee without a function prints as an empty name.
        fprintf(fp, "%s%s", i ? CALLS_INDENT : "", callee ? md_getFunctionSymbol(callee) : "");
        bool arg = md_getCalleeArgCall(c), indirect = md_getCalleeIndirect(c);
        if (arg && indirect)
            fputs(" (to evaluate function arguments, and possibly indirectly)", fp);
        else if (arg)
            fputs(" (to evaluate function arguments)", fp);
        else if (indirect)
            fputs(" (possibly indirectly)", fp);
        fputc('\n', fp);
    }
}

// Prints the caller before the callee, so entries appear in the order in which the walk meets
// them. It returns 1 each time because the listing needs all the edges.
int stack_guidance_print_edge(md_callee_t *edge, uint32_t, void *context)
{
    auto *ctx = static_cast<edge_printer_t *>(context);
    stack_guidance_print_function(ctx->fp, md_getCalleeCaller(edge), ctx->printed);
    stack_guidance_print_function(ctx->fp, md_getCalleeFunction(edge), ctx->printed);
    return 1;
}

// Writes the guidance section and returns 1 even if it can only say that information is
// unavailable; 0 means that the output or the metadata was null and nothing was written. The
// heading names the declared model, whereas the estimate below follows the effective one.
int stack_guidance_print(FILE *fp, md_metadata_t *m)
{
    if (!fp || !m)
        return 0;
    fputs(GUIDANCE_HEADING, fp);
    fprintf(fp, "The program uses a %s stack model.\n\n", model_name(md_getStkopt(m)));
    md_intlevel_t *l0 = md_getIntLevelAt(m, 0);
    if (!md_countIntLevels(m)) {
        fputs("Unable to obtain stack usage information\n\n", fp);
    } else if (md_countRoots(l0) != 1) {
        fputs("Unable to obtain main() call-graph stack usage\n\n", fp);
    } else {
        fputs("The call-graph beginning at main(),\n   ", fp);
        stack_guidance_print_estimate(fp, m, md_getRootAt(l0, 0), true);
        fputs("\n\n", fp);
        stack_cautions_t c = {};
        if (stack_guidance_cautions(m, &c)) {
            fputs("However, the following cautions exist:\n\n", fp);
            print_cautions(fp, m, c);
        }
        // Stands outside the condition because the lists are filled even when there is no caution.
        free_cautions(c);
    }
    fputs(CLOSING, fp);
    return 1;
}

int stack_estimates_print(FILE *fp, md_metadata_t *m)
{
    if (!fp || !m)
        return 0;
    // One set serves the whole report; print_level_estimates empties it between roots. It is
    // created before the heading so that a failure leaves the output untouched.
    ptrset_t *printed = ptrset_new(nullptr);
    if (!printed)
        return 0;
    fputs(ESTIMATES_HEADING, fp);
    const char *name = model_name(effective_model(m));
    // Capitalises the model's name, "hybrid" becoming "Hybrid". The cast is needed because toupper
    // is undefined for negative character values.
    fprintf(fp, "Data Stack Model: %c%s\n", toupper(static_cast<unsigned char>(name[0])), name + 1);
    for (uint32_t i = 0; i < md_countIntLevels(m); i++)
        if (md_intlevel_t *l = md_getIntLevelAt(m, i))
            print_level_estimates(fp, m, l, printed);
    fputs(CLOSING, fp);
    ptrset_free(printed);
    return 1;
}

// Forgets both cached answers, the model and the library directory, so that the next report works
// them out again from its own metadata.
void stack_guidance_reset()
{
    stack_guidance_model_known = false;
    stack_guidance_model = MD_STKOPT_ATTR_UNKNOWN;
    library_dir_known = false;
    library_dir = nullptr;
}
