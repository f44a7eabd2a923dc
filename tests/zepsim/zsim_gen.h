// Small random assembly programs for the differential tests: straight-line
// code over a few registers, skips, forward branches, counted loops and
// calls. Every program ends: branches only go forward, loops count down a
// register nothing else touches, calls go to later subroutines only, and the
// main line ends with sleep. The same seed gives the same program everywhere.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// With a prefix, every label begins with it and the program starts at the
// global label prefix + "start", without a psect directive, so that several
// programs can share one source.
std::string zsim_genProgram(uint32_t seed, const std::string &prefix = "");

// The program of the seed with its main line and each subroutine in a psect
// of its own for the inliner, some with the inline flag; their names are
// added to psects in the order to place them.
std::string zsim_genInlineProgram(uint32_t seed, const std::string &prefix, std::vector<std::string> *psects);
// Programs for procedural abstraction: a few units of code, each put down
// in several places of the main line and the subroutines. Same contract as
// above; always with a prefix.
std::string zsim_genRepeats(uint32_t seed, const std::string &prefix);
// Programs of pointer reloads: TBLPTRH and FSR0 loaded again with what
// they may already hold, with reads, joins, loops, calls and changes of
// the pointer register between. Always with a prefix; the pointers are
// stored to RAM before the sleep. The routines it calls are in psects of
// their own, whose names are added to psects in the order to place them.
std::string zsim_genReloads(uint32_t seed, const std::string &prefix, std::vector<std::string> *psects);
