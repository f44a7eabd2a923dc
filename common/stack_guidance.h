// Stack usage reports from the call graph of a metadata handle: the
// guidance (estimate of main's call graph and the cautions a user must act
// on) and the estimates report per interrupt level.
#pragma once
#include <cstdint>
#include <cstdio>

#include "metadata.h"
#include "ptrset.h"

int stack_guidance_print(FILE *fp, md_metadata_t *m);
int stack_estimates_print(FILE *fp, md_metadata_t *m);

// The pieces of the reports.
struct stack_cautions_t {
    vec_t *recursive;
    vec_t *externs;
    vec_t *soft;     // filtered functions off the compiled stack
    vec_t *compiled; // filtered functions on it
};
vec_t *stack_guidance_filter(md_metadata_t *m, vec_t *functions);
// Fills the four vectors (the caller frees them); true when any caution holds.
bool stack_guidance_cautions(md_metadata_t *m, stack_cautions_t *out);
void stack_guidance_print_estimate(FILE *fp, md_metadata_t *m, md_root_t *root, bool with_total);
void stack_guidance_print_function(FILE *fp, md_function_t *f, ptrset_t *printed);
int stack_guidance_print_edge(md_callee_t *edge, uint32_t depth, void *context);
int stack_guidance_has_recursion(md_callee_t *edge, uint32_t depth, void *context);
int stack_guidance_has_externs(md_callee_t *edge, uint32_t depth, void *context);
int stack_guidance_model_cb(md_callee_t *edge, uint32_t depth, void *context);
int stack_guidance_cmp_symbols(const void *a, const void *b);

// The effective stack model is fixed by the first report of a run; tests
// start over with this.
void stack_guidance_reset();
