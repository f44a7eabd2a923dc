// Small random assembly programs for the differential tests: straight-line
// code over a few registers, skips, forward branches, counted loops and
// calls. Every program ends: branches only go forward, loops count down a
// register nothing else touches, calls go to later subroutines only, and the
// main line ends with sleep. The same seed gives the same program everywhere.
#pragma once
#include <cstdint>
#include <string>

std::string zsim_genProgram(uint32_t seed);
