// Structure types built member by member for the layout and compatibility
// tests.
#pragma once
#include <vector>

#include "sym.h"

struct Memb {
    const char *name;
    const char *type;       // a p1 type string, or
    sym_type_t *st;         // a type record
    int width;              // bit-field width; -1 not a bit-field
    Memb(const char *n, const char *t, int w = -1) : name(n), type(t), st(nullptr), width(w) {}
    Memb(const char *n, sym_type_t *t) : name(n), type(nullptr), st(t), width(-1) {}
};

// A new structure (or union) tag with the members in order.
sym_type_t *structOf(const std::vector<Memb> &members, bool isUnion = false, const char *tag = nullptr);
