// qv8-ar, the archiver front end: decides from a --target device or from
// the first input file it can identify whether the work is for ZEP
// libraries (shelvar, with the keys translated) or QEL ones (the outside
// qel-ar, with the arguments as given), and names the archiver to run.
#pragma once
#include <cstdint>

#include "cc_option.h"

struct vec_t;
struct hash_t;

namespace qv8ar {

// Target kinds beyond the device kinds: ZEP work found from an input file.
constexpr int AR_KIND_ZEPFILE = 6;

extern cc_option_t ar_options[]; // 17 entries and the end record
extern int ar_verbosity;

// The command vector: the archiver's path, then the translated arguments.
vec_t *options_process(vec_t *args);
int option_DeviceType(const char *name);
// The kind that the arguments decide (the first decisive one wins).
int targetKind(vec_t *args);
hash_t *options_initialize();
const cc_option_t *option_lookup(hash_t *table, const char *arg, const char *owner);
vec_t *options_handler(vec_t *args, int kind, const char *owner);

} // namespace qv8ar
