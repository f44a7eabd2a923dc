// The qel-pa program: options, passes and the linker mode around them.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pa/FileManager.h"
#include "pa/PAPass.h"

namespace pa {

struct AppOptions {
    bool linkerMode = false;
    std::vector<std::string> command;
    std::vector<std::string> firstLinkCommand;
    std::vector<std::string> ignoredFiles;
};

extern std::unique_ptr<AppOptions> appOptions;
extern uint32_t PA_MAX_RUN;

// The whole program; its exit status.
int run(int argc, char **argv);

// Passes until PA_MAX_RUN or until one changes nothing; out gets the final
// path of every rewritten file, in base-name order.
void runPAIterations(FileManager &files, const PASettings &settings, std::vector<std::string> &out);

// Linker mode.
struct FirstLinkCommand {
    std::vector<std::string> words;
    bool gcSections = false;
    bool plugin = false;
};
struct LinkerMessages {
    std::map<std::string, std::vector<std::string>> discarded;
    std::vector<std::string> claimed;
    std::vector<std::string> added;
    std::string passThrough;
};
using CrossReference = std::map<std::string, std::vector<std::string>>;

bool isValidLinker(const std::string &program);
FirstLinkCommand makeFirstLinkCommand(const std::vector<std::string> &command);
bool readOutputFilename(const std::string &text, std::string &name);
bool readCrossReference(const std::string &text, CrossReference &xref);
LinkerMessages readLinkerMessages(const std::string &text);
std::vector<InputSpec> makeLinkInputs(const CrossReference &xref,
                                      const std::map<std::string, std::vector<std::string>> &discarded);
// Replaces the rewritten inputs on the user's command.
std::vector<std::string> makeSecondLinkCommand(const std::vector<std::string> &command, const LinkerMessages &msgs,
                                               const FileManager &files, const std::vector<std::string> &rewritten);
// Both links around the passes; the exit status of the one that ended it.
int runLinkerMode(const AppOptions &options, const PASettings &settings, bool keep);

} // namespace pa
