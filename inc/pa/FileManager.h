// Inputs (objects, archives, archive members) and their work copies in a
// temporary directory; the passes rewrite only the copies.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pa/PAPass.h"

namespace pa {

struct InputSpec {
    std::string archivePath; // empty for a plain object
    bool wholeArchive = false;
    std::set<std::string> includedMembers;
    std::set<std::string> excludedMembers;
    std::map<std::string, std::set<std::string>> memberSections;
    std::string objectPath; // empty for an archive
    std::set<std::string> objectSections;
};

InputSpec parseInputSpec(const std::string &name, const std::vector<std::string> &sections);
void addInput(std::vector<InputSpec> &inputs, const std::string &name, const std::vector<std::string> &sections);
std::vector<InputSpec> inputsFromNames(const std::vector<std::string> &names);
void applyIgnoreList(std::vector<InputSpec> &inputs, const std::vector<std::string> &ignored);

// Directory part of a name: "." without a separator.
std::string GetDirectory(const std::string &name);
// The part behind the last '/' or '\'.
std::string BaseName(const std::string &path);
// True when path is name or ends with name right after a separator.
bool pathMatches(const std::string &path, const std::string &name);

class FileManager {
public:
    FileManager(const std::vector<InputSpec> &inputs, const std::string &outputFile, bool keep);
    ~FileManager();
    FileManager(const FileManager &) = delete;
    FileManager &operator=(const FileManager &) = delete;

    // Brings the work files to the current paRun.
    void NewPARun();

    const std::vector<WorkFile> &workFiles() const { return workFiles_; }
    const std::string &tempDir() const { return tempDir_; }
    std::string workPathOf(const std::string &inputName) const;
    std::string inputNameOf(const std::string &path) const;

private:
    std::string makeTempDirName() const;
    void createTempFiles();
    std::string uniqueWorkPath(const std::string &base, size_t number);

    const std::vector<InputSpec> &inputs_;
    std::string outDir_;
    std::string tempDir_;
    std::vector<WorkFile> workFiles_;
    std::set<std::string> taken_;
    std::vector<std::string> madeDirs_;
    int runIndex_;
    bool keep_;
};

} // namespace pa
