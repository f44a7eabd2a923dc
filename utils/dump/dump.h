// dump: readable accounts of object and program-metadata files. Object
// files go through the object model's dump, or through the record-by-record
// legacy walk of legacy.cpp.
#pragma once
#include <cstdint>
#include <cstdio>

// Where every dump is written: standard output, or the -O file.
extern FILE *dump_out;
extern uint8_t dump_verbose; // -V count

// The legacy walk of one record stream, until an END record has been
// printed or the stream ends. Its byte orders, version and record counter
// carry over from one stream to the next.
void legacy_walk(FILE *in);
void legacy_reset();

// The whole run over an argument vector; ends through cleanup.
[[noreturn]] void dump_run(int argc, char **argv);
// Removes the unfinished -O file; cleanup calls it on every end but success.
void dump_abandonOutput();
// Test hook.
void dump_reset();
