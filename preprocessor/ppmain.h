// The program macrion: options, files, the main text loop, the dependency
// list, the macro dump, the HTML macro report and the message display.
#pragma once
#include <cstdio>

struct pp_macro_t;

// Dependency mode: 0 off, 1 one path a line, 2 a make rule.
constexpr int PP_DEP_LIST = 1;
constexpr int PP_DEP_MAKE = 2;

// The message templates, and the location and source line of every message.
void macrion_messages();
// Runs macrion over its command line; gives the exit status.
int macrion_main(int argc, char **argv);
// The part of the program's cleanup that belongs to macrion: the
// dependency list in dependency mode, then closing the output, which
// replaces the named output file only after a successful run. Gives the
// exit status, 1 when the output could not be put in place.
int macrion_cleanup(int status);

// The text loop over the inputs pushed so far.
void pp_process();
// The tokens of one line up to its newline, expanded and written; false at
// the end of input.
bool pp_process_tokens();

// Writes the dependency list of the files included so far.
void write_dependencies(FILE *f, int mode, const char *output, const char *source);

// HTML report rows, also installed as the macro hooks.
void html_macro_row(const pp_macro_t *m);
void html_macro_table();

void ppmain_reset();
