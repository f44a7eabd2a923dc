// Fixed-length short forms of long names, and the name comparison that
// counts a name and its short form as one name. Every program that shortens
// names uses the same digest prefix, so their short forms agree.
#pragma once
#include <cstddef>

constexpr size_t SHORTNAME_LENGTH = 20;
// Hashed in front of every name; 32 bytes, no terminator.
extern const char shortname_prefix[33];

// "_S" and the first 18 digits of the SHA-256 text of prefix and name
// (a cached string).
const char *shortenName(const char *name);
// A name and its short form are equal; otherwise the strings are compared.
bool shortNameEqual(const char *a, const char *b);
