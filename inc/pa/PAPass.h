// One outlining pass over the work files: read them into the code model,
// find and choose repeated sequences, and rewrite the files.
#pragma once
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace pa {

// Index of the current pass; part of every outlined name.
extern int paRun;

struct WorkFile {
    std::string path;
    std::set<std::string> discardedSections; // by the linker
    std::string name; // the input's name for a plain object; empty for a member
};

struct PASettings {
    std::vector<std::string> archOptions;
    std::vector<std::string> ignoredFunctions;
    bool verbose = false;
    bool descriptors = false; // the link asks for stack usage
};

// "__pa__" pass "_" n, both in lower-case hexadecimal.
std::string makeOutlinedName(uint32_t n);
std::string makeOutlinedSectionName(uint32_t n);

// Rewrites the files in place; returns the paths it changed, in file order.
// Verbose and statistics lines go to out.
std::vector<std::string> runPAPass(const std::vector<WorkFile> &files, const PASettings &settings,
                                   std::ostream &out);

} // namespace pa
