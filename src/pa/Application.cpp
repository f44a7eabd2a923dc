/*
 * Turns the command line into options and settings, then runs either the standalone path or linker
 * mode and returns the process status. run() has to settle the globals PA_MAX_RUN and paRun before
 * any pass starts, because runPAIterations() counts with them. In standalone mode the named files
 * are checked, turned into inputs and given to a FileManager, and the passes repeat until one
 * changes nothing or the limit is reached. Standard exceptions thrown on the way end as a printed
 * message and status 1.
 */
#include "pa/Application.h"

#include <tclap/CmdLine.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <system_error>

#include "pa/PAException.h"
#include "pa/PARunner.h"

#ifndef QELPA_REVISION
#define QELPA_REVISION "0000000"
#endif

namespace pa {

std::unique_ptr<AppOptions> appOptions;
// The highest paRun at which another pass may still start, not the number of passes: starting from
// paRun 0, a value of 1 allows two.
uint32_t PA_MAX_RUN = 1;
static bool verbose = false;

namespace {

// Replaces only the version text; usage and failure messages keep TCLAP's standard form.
class PAOutput : public TCLAP::StdOutput {
public:
    void version(TCLAP::CmdLineInterface &) override
    {
        std::cout << "Veltrona QV Procedural Abstraction Tool: qel-pa (v1.0.740)" << std::endl;
        std::cout << "Build revision: " << QELPA_REVISION << std::endl;
        std::cout << "Build Date: " << __DATE__ << std::endl;
    }
};

bool contains(const std::vector<std::string> &words, const std::string &w)
{
    for (const std::string &x : words)
        if (x == w)
            return true;
    return false;
}

// Standalone, every name is an input the user means: one that cannot be
// read ends the run, where linker mode passes it on to the linker.
void requireInputs(const std::vector<std::string> &names)
{
    for (const std::string &n : names) {
        const InputSpec spec = parseInputSpec(n, {});
        // For an archive member it is the archive that must be readable, since the member is not a
        // file of its own.
        const std::string &path = spec.archivePath.empty() ? spec.objectPath : spec.archivePath;
        if (access(path.c_str(), R_OK) != 0)
            throw std::system_error(errno, std::generic_category(), "can't open input file \"" + path + "\"");
    }
}

int runStandalone(const AppOptions &options, const PASettings &settings, bool keep)
{
    // Runs first so that an unreadable name throws before any input is built or any working file
    // is managed.
    requireInputs(options.command);
    std::vector<InputSpec> inputs = inputsFromNames(options.command);
    applyIgnoreList(inputs, options.ignoredFiles);
    FileManager files(inputs, "", keep);
    std::vector<std::string> rewritten;
    runPAIterations(files, settings, rewritten);
    return 0;
}

} // namespace

void runPAIterations(FileManager &files, const PASettings &settings, std::vector<std::string> &out)
{
    // Keyed by base name, so a file changed in several passes keeps only the path from its latest
    // one. If pass 1 changes a.o and b.o and pass 2 only a.o, the result holds a.o from pass 2 and
    // b.o from pass 1.
    std::map<std::string, std::string> byBase;
    for (;;) {
        files.NewPARun();
        // The work files are asked for again in each round, after NewPARun(), rather than held
        // from the round before.
        const std::vector<std::string> changed = runPAPass(files.workFiles(), settings, std::cout);
        if (changed.empty())
            break;
        for (const std::string &p : changed)
            byBase[BaseName(p)] = p;
        // Counted only after a pass that changed something. With PA_MAX_RUN 1 and paRun 0, the
        // first pass raises paRun to 1 and the loop goes on; the second raises it to 2 and the
        // loop ends.
        ++paRun;
        if (!(PA_MAX_RUN >= static_cast<uint32_t>(paRun)))
            break;
    }
    // Earlier contents of the caller's vector are dropped; the new paths come out in base name
    // order, and none if no pass changed a file.
    out.clear();
    for (const auto &[base, path] : byBase)
        out.push_back(path);
}

int run(int argc, char **argv)
{
    installEndingSignals();
    try {
        TCLAP::CmdLine cmd("Veltrona QV Procedural Abstraction Tool", ' ', "none");
        TCLAP::MultiArg<std::string> ignore("i", "pa-ignore", "Ignore the file from procedural abstraction", false,
                                            "ignored_file", cmd);
        TCLAP::MultiArg<std::string> ignoreFunction("f", "pa-ignore-function",
                                                    "Ignore the function symbol from procedural abstraction", false,
                                                    "ignored_function_sym", cmd);
        TCLAP::SwitchArg standalone("s", "standalone", "Run Procedural Abstraction as a standalone application", cmd);
        TCLAP::SwitchArg verboseArg("v", "verbose", "Enable diagnostic output", cmd);
        TCLAP::MultiArg<std::string> debug("d", "debug", "Enable debugging output for given scope", false, "scope", cmd);
        TCLAP::MultiArg<std::string> archOption("a", "arch-option", "Arch specific options", false, "option", cmd);
        TCLAP::MultiArg<uint32_t> iterations("n", "iterations", "Number of PA iterations to run", false, "iterations",
                                             cmd);
        TCLAP::SwitchArg keep("k", "keep", "Keep the temporary files generated", cmd);
        TCLAP::UnlabeledMultiArg<std::string> command(
            "linker_command",
            "The object/archive files to process (in standalone mode) or the full linker command line", true,
            "files or \"-- linker command\"");
        cmd.add(command);
        PAOutput output;
        // Must come before parse(), which is what calls version() when the user asks for it.
        cmd.setOutput(&output);
        cmd.parse(argc, argv);

        // Naming any debug scope turns on verbose output too.
        verbose = verboseArg.getValue() || !debug.getValue().empty();

        PA_MAX_RUN = 1;
        if (!iterations.getValue().empty()) {
            // The last -n given wins. The limit is one less than the pass count: 3 gives 2, which
            // allows three passes from paRun 0. A 0 wraps to the largest unsigned value, becomes
            // -1 after the cast and falls back to the default.
            const int32_t last = static_cast<int32_t>(iterations.getValue().back() - 1u);
            if (last < 0)
                std::cout << "Invalid value for PA_MAX_RUN; setting it to the default value (1)" << std::endl;
            else
                PA_MAX_RUN = static_cast<uint32_t>(last);
        }
        paRun = 0;
        // Lets the environment start the counter above 0, which leaves fewer passes: with PA_RUN=1
        // and a limit of 1, a single pass remains. Text that is not a number reads as 0.
        if (const char *env = std::getenv("PA_RUN"))
            paRun = std::atoi(env);
        // The sign is tested first, because a negative value cast to unsigned would become huge.
        // The check also needs PA_MAX_RUN to be final by now.
        if (paRun < 0 || static_cast<uint32_t>(paRun) > PA_MAX_RUN) {
            std::cout << "Invalid value for PA_RUN; setting it to the default value (0)" << std::endl;
            paRun = 0;
        }

        auto options = std::make_unique<AppOptions>();
        options->linkerMode = !standalone.getValue();
        options->command = command.getValue();
        options->ignoredFiles = ignore.getValue();
        if (options->linkerMode) {
            // The word list is a required argument, so element 0 exists here.
            if (!isValidLinker(options->command[0]))
                throw TCLAP::ArgException("Invalid linker command line", options->command[0], "Generic ArgException");
            options->firstLinkCommand = makeFirstLinkCommand(options->command).words;
        }
        // Published only once complete; a rejected linker command throws earlier and leaves the
        // global untouched.
        appOptions = std::move(options);

        PASettings settings;
        settings.archOptions = archOption.getValue();
        settings.ignoredFunctions = ignoreFunction.getValue();
        settings.verbose = verbose;
        settings.descriptors = contains(appOptions->command, "--vltr-stack-usage");

        if (!appOptions->linkerMode)
            return runStandalone(*appOptions, settings, keep.getValue());
        return runLinkerMode(*appOptions, settings, keep.getValue());
    } catch (const ElfErrorExn &e) {
        std::cout << e.report() << std::endl;
    } catch (const PAException &e) {
        std::cout << e.report() << std::endl;
    } catch (const std::system_error &e) {
        std::cout << e.what() << std::endl;
    } catch (const TCLAP::ArgException &e) {
        // Serves the linker check above; by default TCLAP reports its own parse errors inside
        // parse() and exits there.
        std::cout << "Argument error: " << e.error() << " " << e.argId() << std::endl;
    } catch (const std::exception &e) {
        std::cout << e.what() << std::endl;
    }
    return 1;
}

} // namespace pa
