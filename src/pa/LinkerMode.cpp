/*
 * Carries out a link in two rounds. The first link runs with extra reporting options, and its
 * output is parsed for the input files, the discarded sections, the output name and the files a
 * plugin claimed or added. From these an input list is built, the inputs are optimised through a
 * FileManager, and the original command is run again with the rewritten files in place of the
 * inputs. When the second round fails, the output of the link is deleted so that a half-finished
 * build leaves no result.
 */
#include <cstdio>
#include <iostream>
#include <sstream>

#include "pa/Application.h"
#include "pa/PAException.h"
#include "pa/PARunner.h"

namespace pa {

namespace {

bool startsWith(const std::string &s, const std::string &head)
{
    return s.compare(0, head.size(), head) == 0;
}

bool endsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // A carriage return before the line break stays on the line, so readers that compare or keep
    // the end of a line strip it themselves.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

struct LinkResult {
    int status = 0;
    std::string out, err;
};

LinkResult link(const std::vector<std::string> &words)
{
    PARunner runner;
    std::vector<char> out, err;
    LinkResult r;
    r.status = runner.Run(words, &out, &err);
    r.out = bufferText(out);
    r.err = bufferText(err);
    return r;
}

} // namespace

bool isValidLinker(const std::string &program)
{
    // An exception while running the program counts as a plain no, so callers need not handle one.
    try {
        PARunner runner;
        std::vector<char> out;
        const int status = runner.Run({program, "--version"}, &out, nullptr);
        return status == 0 && bufferText(out).find("GNU ld") != std::string::npos;
    } catch (...) {
        return false;
    }
}

FirstLinkCommand makeFirstLinkCommand(const std::vector<std::string> &command)
{
    FirstLinkCommand first;
    for (size_t i = 0; i < command.size(); ++i) {
        const std::string &w = command[i];
        if (startsWith(w, "-Map="))
            continue;
        // This form takes the file name as the next word, so both words are dropped. If it is the
        // last word, only the option itself goes.
        if (w == "-Map") {
            ++i;
            continue;
        }
        if (w == "--vltr-stack-usage")
            continue;
        if (w == "-plugin")
            first.plugin = true;
        if (w == "--gc-sections" || w == "-gc-sections")
            first.gcSections = true;
        first.words.push_back(w);
    }
    // Each reporting option feeds one of the readers below: the cross reference goes to
    // readCrossReference, the output name to readOutputFilename, the removed sections and plugin
    // lines to readLinkerMessages.
    first.words.push_back("--cref");
    if (first.gcSections)
        first.words.push_back("--print-gc-sections");
    first.words.push_back("--print-output-filename");
    if (first.plugin) {
        first.words.push_back("-plugin-opt=-keep-output");
        first.words.push_back("-plugin-opt=-print-claimed-input");
    }
    // Demangled C++ names can contain blanks, and readCrossReference ends a symbol at the first
    // blank.
    first.words.push_back("--no-demangle");
    return first;
}

bool readOutputFilename(const std::string &text, std::string &name)
{
    for (const std::string &line : lines(text)) {
        // Only the first colon separates label and name, so a path with further colons stays
        // whole.
        const size_t colon = line.find(':');
        if (line.empty() || colon == std::string::npos || line.compare(0, colon, "Linker output filename") != 0)
            continue;
        // The linker puts a blank after the colon; it is no part of the name.
        name = line.substr(colon + 1);
        name.erase(0, name.find_first_not_of(' '));
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        return true;
    }
    return false;
}

bool readCrossReference(const std::string &text, CrossReference &xref)
{
    bool header = false;
    std::string current;
    for (std::string line : lines(text)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || endsWith(line, " (symbol from plugin)"))
            continue;
        std::string symbol, file;
        // A symbol starts in the first column, and further files for it follow on indented lines.
        // "main  a.o" followed by "      b.o" gives main the files a.o and b.o. A line without any
        // blank is taken as a file of the current symbol.
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) {
            file = line;
        } else {
            symbol = line.substr(0, blank);
            const size_t start = line.find_first_not_of(' ', blank);
            if (start != std::string::npos)
                file = line.substr(start);
        }
        // The same stream carries other linker text, so everything before the table's heading is
        // ignored. The heading alone makes the result true, even if no symbol follows.
        if (!header) {
            header = symbol == "Symbol" && file == "File";
            continue;
        }
        if (file.empty())
            continue; // nothing to learn from a line without a file
        if (!symbol.empty()) {
            xref[symbol] = {file};
            current = symbol;
        } else if (!current.empty()) {
            xref[current].push_back(file);
        }
    }
    return header;
}

LinkerMessages readLinkerMessages(const std::string &text)
{
    LinkerMessages msgs;
    for (const std::string &line : lines(text)) {
        if (line.empty())
            continue;
        std::vector<std::string> parts;
        std::istringstream in(line);
        // Splitting at the quotes turns "ld: Removing unused section '.text.f' in file 'a.o'" into
        // four parts: the lead, .text.f, the middle and a.o. The closing quote adds no fifth part.
        for (std::string part; std::getline(in, part, '\'');)
            parts.push_back(part);
        if (parts.size() == 4 && parts[0].find(" Removing unused section ") != std::string::npos &&
            parts[2].find(" in file ") != std::string::npos) {
            // Sections are grouped by file name as the linker printed it; makeLinkInputs finds
            // them only if the cross reference spells the file the same way.
            msgs.discarded[parts[3]].push_back(parts[1]);
        } else if (startsWith(line, "lto-plugin:claimed: ")) {
            // 20 is the length of the prefix just tested, as 18 is below; prefix and number must
            // change together.
            msgs.claimed.push_back(line.substr(20));
        } else if (startsWith(line, "lto-plugin:added: ")) {
            msgs.added.push_back(line.substr(18));
        } else {
            msgs.passThrough += line + "\n";
        }
    }
    return msgs;
}

std::vector<InputSpec> makeLinkInputs(const CrossReference &xref,
                                      const std::map<std::string, std::vector<std::string>> &discarded)
{
    std::vector<InputSpec> inputs;
    // A file is listed under each symbol that refers to it, so the same file can reach addInput
    // many times.
    for (const auto &[symbol, files] : xref)
        for (const std::string &f : files) {
            auto d = discarded.find(f);
            addInput(inputs, f, d == discarded.end() ? std::vector<std::string>{} : d->second);
        }
    return inputs;
}

std::vector<std::string> makeSecondLinkCommand(const std::vector<std::string> &command, const LinkerMessages &msgs,
                                               const FileManager &files, const std::vector<std::string> &rewritten)
{
    std::vector<std::string> words = command;
    if (rewritten.empty())
        return words;
    // The claimed inputs give way to the object files that the plugin added in the first link. The
    // search starts at 1 because word 0 is the program itself.
    if (!msgs.claimed.empty()) {
        words.push_back("-plugin-opt=-nop");
        for (const std::string &c : msgs.claimed)
            for (size_t i = 1; i < words.size(); ++i)
                if (words[i] == c) {
                    words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
        for (const std::string &a : msgs.added) {
            // An added file without a work path is linked under its own name. Inserting right
            // behind the program reverses the order: the last added file comes first.
            const std::string w = files.workPathOf(a);
            words.insert(words.begin() + 1, w.empty() ? a : w);
        }
    }
    for (const std::string &w : rewritten) {
        const std::string n = files.inputNameOf(w);
        // A rewritten file with no input name has no word to replace, so it is inserted as an
        // additional input.
        if (n.empty()) {
            words.insert(words.begin() + 1, w);
            continue;
        }
        // There is no break here: an input named several times on the command line is replaced at
        // each place.
        for (size_t i = 1; i < words.size(); ++i)
            if (words[i] == n)
                words[i] = w;
    }
    return words;
}

int runLinkerMode(const AppOptions &options, const PASettings &settings, bool keep)
{
    const LinkResult first = link(options.firstLinkCommand);
    if (first.status != 0) {
        std::cerr << first.err << std::endl;
        return first.status;
    }
    CrossReference xref;
    const bool haveXref = readCrossReference(first.out, xref);
    std::string output;
    // The name is read before the missing table is reported, because that failure path needs it to
    // delete the file.
    const bool haveOutput = readOutputFilename(first.out, output);
    if (!haveXref) {
        // What the first link wrote is no result of this build.
        if (haveOutput && !output.empty())
            std::remove(output.c_str());
        PA_THROW_IN("run", "Cross-reference table could not be generated by the linker!");
    }
    if (!haveOutput)
        PA_THROW_IN("run", "Output filename was not printed by the linker!");

    LinkerMessages msgs = readLinkerMessages(first.err);
    // Without claimed files this text is not shown here; the second link's own messages are
    // printed further down.
    if (!msgs.claimed.empty() && !msgs.passThrough.empty())
        std::cerr << msgs.passThrough;

    // From here on a failure must not leave the first link's output looking
    // like the result of the build.
    auto removeAdded = [&] {
        for (const std::string &a : msgs.added)
            std::remove(a.c_str());
    };
    int status = 1;
    try {
        std::vector<InputSpec> inputs = makeLinkInputs(xref, msgs.discarded);
        std::vector<std::string> ignored = options.ignoredFiles;
        ignored.push_back(output);
        applyIgnoreList(inputs, ignored);
        {
            // The second link runs inside this scope because its command line names paths handed
            // out by files, which must outlive that link.
            FileManager files(inputs, output, keep);
            std::vector<std::string> rewritten;
            runPAIterations(files, settings, rewritten);
            const std::vector<std::string> second = makeSecondLinkCommand(options.command, msgs, files, rewritten);
            const LinkResult r = link(second);
            for (size_t i = 1; i < second.size(); ++i)
                if (second[i] == "-v") {
                    for (const std::string &w : second)
                        std::cout << w << " ";
                    std::cout << std::endl;
                    break;
                }
            if (!r.out.empty())
                std::cout << r.out << std::endl;
            if (!r.err.empty())
                std::cerr << r.err << std::endl;
            status = r.status;
        }
    } catch (...) {
        removeAdded();
        std::remove(output.c_str());
        throw;
    }
    removeAdded();
    // A second link that fails without an exception must also take the output away, since the file
    // may still be the one from the first link.
    if (status != 0)
        std::remove(output.c_str());
    return status;
}

} // namespace pa
