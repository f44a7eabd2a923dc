// The argument list of one pass: the pass and its arguments in order, each
// with flags. Builders append, app_spawn prepends the shared arguments and
// consumes the list.
#pragma once
#include <cstdint>

#include "llist.h"

struct vec_t;

constexpr uint32_t ARG_CONFIGURABLE = 0x1; // dumped by --getoption, replaced by --setoption

struct arglist_elem_t {
    const char *text;
    uint32_t flags;
};

struct arglist_t {
    uint32_t app;
    llist_t *elements; // of arglist_elem_t
    bool debug;        // run the pass under the debugger
};

arglist_t *arglist_new(uint32_t app);
void arglist_free(arglist_t *al);
void arglist_add(arglist_t *al, const char *text);
void arglist_addRef(arglist_t *al, const char *text);
void arglist_addFlagged(arglist_t *al, uint32_t flags, const char *text);
void arglist_addf(arglist_t *al, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void arglist_addMacro(arglist_t *al, const char *macro, const char *value);
void arglist_addAll(arglist_t *al, vec_t *vector);
void arglist_prepend(arglist_t *al, const char *text);
void arglist_prependRef(arglist_t *al, const char *text);

// The texts in order, and the number of elements.
uint32_t arglist_size(const arglist_t *al);
const char *arglist_textAt(const arglist_t *al, uint32_t index);

// The macros given through arglist_addMacro, in order: "NAME" or "NAME=VALUE".
vec_t *arglist_macros();
void arglist_reset();
