/*
 * Turns input names into a list of object files and archive members, then copies the chosen ones
 * into a temporary directory. addInput parses a name into an InputSpec and merges repeats;
 * applyIgnoreList prunes the list, which has to happen before a FileManager is built, because the
 * constructor makes the copies. Path lookups then translate between input names and those copies.
 * runIndex_ follows the global paRun, and NewPARun must be called for every step of it. With keep_
 * set, a new run gets its own directory and copies; otherwise one directory serves all runs and
 * the destructor removes it.
 */
#include "pa/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "pa/Elf.h"
#include "pa/PAException.h"
#include "pa/PARunner.h"

namespace pa {

namespace {

bool endsWith(const std::string &s, const std::string &tail)
{
    // The size test has to come first: with a tail longer than s the subtraction would wrap round
    // to a huge offset.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

size_t lastSeparator(const std::string &path)
{
    return path.find_last_of("/\\");
}

void copyContents(std::istream &in, size_t size, const std::string &path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        PA_THROW_IN("copyContents", "could not create temp file");
    std::vector<char> bytes(size);
    // A size of 0 skips the read and leaves an empty file. A short read throws, so a truncated
    // input never passes for a complete copy.
    if (size && !in.read(bytes.data(), static_cast<std::streamsize>(size)))
        PA_THROW_IN("copyContents", "read from object file failed");
    // Flushing here brings out errors of buffered writes, such as a full disk, which the stream's
    // destructor would swallow.
    if (!out.write(bytes.data(), static_cast<std::streamsize>(size)) || !out.flush())
        PA_THROW_IN("copyContents", "writing to temp object file failed");
}

std::ifstream openInput(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream may fail without setting errno. ENOENT then takes its place, since a system_error
    // with code 0 would read as success.
    if (!in)
        throw std::system_error(errno ? errno : ENOENT, std::generic_category(), path);
    return in;
}

size_t streamSize(std::ifstream &in)
{
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which is returned as 0 like an empty file; the callers throw on
    // 0. The stream is rewound so that they can read from the start.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// Makes dir a directory; false when it cannot be one. made tells whether
// it was created here.
bool ensureDirectory(const std::string &dir, bool &made)
{
    made = false;
    struct stat st;
    // An existing directory is accepted with made still false, which keeps the constructor's
    // cleanup from removing a directory it did not create.
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (mkdir(dir.c_str(), 0700) != 0)
        return false;
    made = true;
    return true;
}

// A directory or device has no size to read, and a FIFO may never end.
void refuseSpecialFile(const std::string &path)
{
    struct stat st;
    // A path that stat cannot reach passes this check; it is left to the code that opens the file
    // to report it.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw std::system_error(S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP, std::generic_category(),
                                "can't open input file \"" + path + "\"");
}

} // namespace

// Matches whole trailing path components: "lib/foo.o" matches "foo.o", but "lib/myfoo.o" does not,
// because the character before the match is 'y' and not a separator. An empty name matches
// nothing.
bool pathMatches(const std::string &path, const std::string &name)
{
    if (name.empty() || !endsWith(path, name))
        return false;
    if (path.size() == name.size())
        return true;
    const char before = path[path.size() - name.size() - 1];
    return before == '/' || before == '\\';
}

InputSpec parseInputSpec(const std::string &name, const std::vector<std::string> &sections)
{
    InputSpec spec;
    // The last parenthesis is taken, so earlier ones may be part of the path. For "libx.a(y.o)"
    // open is 6 and the length 11, which gives the archive "libx.a" and a member of 11 - 6 - 2 = 3
    // characters, "y.o".
    const size_t open = name.rfind('(');
    if (open != std::string::npos && endsWith(name, ")") && open < name.size() - 1) {
        spec.archivePath = name.substr(0, open);
        const std::string member = name.substr(open + 1, name.size() - open - 2);
        spec.includedMembers.insert(member);
        if (!sections.empty())
            spec.memberSections[member] = std::set<std::string>(sections.begin(), sections.end());
    } else if (name.size() >= 2 && endsWith(name, ".a")) {
        spec.archivePath = name;
        spec.wholeArchive = true;
    } else {
        spec.objectPath = name;
        spec.objectSections = std::set<std::string>(sections.begin(), sections.end());
    }
    return spec;
}

// Keeps one entry per archive path and one per object path. Paths are compared as text, so two
// spellings of one file stay separate entries. An object that is missing or unreadable is skipped
// silently, while a directory or other special file throws.
void addInput(std::vector<InputSpec> &inputs, const std::string &name, const std::vector<std::string> &sections)
{
    InputSpec spec = parseInputSpec(name, sections);
    if (!spec.archivePath.empty()) {
        refuseSpecialFile(spec.archivePath);
        for (InputSpec &old : inputs) {
            if (old.archivePath != spec.archivePath)
                continue;
            // emplace does not overwrite, so the section list given first for a member wins over
            // later ones.
            for (const auto &[member, secs] : spec.memberSections)
                old.memberSections.emplace(member, secs);
            // A whole archive already covers its members, so a later single member adds nothing to
            // the selection. The reverse order upgrades the entry to the whole archive.
            if (!old.wholeArchive) {
                if (spec.wholeArchive)
                    old.wholeArchive = true;
                else
                    old.includedMembers.insert(spec.includedMembers.begin(), spec.includedMembers.end());
            }
            return;
        }
        inputs.push_back(std::move(spec));
        return;
    }
    struct stat st;
    if (stat(spec.objectPath.c_str(), &st) != 0)
        return; // not there: not ours to outline
    refuseSpecialFile(spec.objectPath);
    if (access(spec.objectPath.c_str(), R_OK) != 0)
        return;
    for (const InputSpec &old : inputs)
        if (old.archivePath.empty() && old.objectPath == spec.objectPath)
            return;
    inputs.push_back(std::move(spec));
}

std::vector<InputSpec> inputsFromNames(const std::vector<std::string> &names)
{
    std::vector<InputSpec> inputs;
    for (const std::string &n : names)
        addInput(inputs, n, {});
    return inputs;
}

// An ignored name is parsed like an input and matched by trailing path components, so "y.o" drops
// the object "dir/y.o". It does not touch a member y.o of an archive; that takes the form
// "libx.a(y.o)".
void applyIgnoreList(std::vector<InputSpec> &inputs, const std::vector<std::string> &ignored)
{
    for (const std::string &name : ignored) {
        const InputSpec ig = parseInputSpec(name, {});
        if (ig.archivePath.empty()) {
            std::erase_if(inputs, [&](const InputSpec &in) {
                return in.archivePath.empty() && pathMatches(in.objectPath, ig.objectPath);
            });
        } else if (ig.wholeArchive) {
            std::erase_if(inputs, [&](const InputSpec &in) {
                return !in.archivePath.empty() && pathMatches(in.archivePath, ig.archivePath);
            });
        } else {
            for (InputSpec &in : inputs) {
                if (in.archivePath.empty() || !pathMatches(in.archivePath, ig.archivePath))
                    continue;
                // A whole archive has no list of chosen members to erase from, so the name goes
                // into excludedMembers, which createTempFiles consults for such archives.
                for (const std::string &m : ig.includedMembers) {
                    if (in.wholeArchive)
                        in.excludedMembers.insert(m);
                    else
                        in.includedMembers.erase(m);
                }
                break;
            }
        }
    }
}

// Returns the part before the last separator: "a/b.o" gives "a" and "b.o" gives ".". For "/b.o"
// the result is empty, which still works for callers that append a "/" and a name.
std::string GetDirectory(const std::string &name)
{
    if (name.empty())
        PA_THROW_IN("GetDirectory", "Empty filename given to find parent directory");
    const size_t sep = lastSeparator(name);
    if (sep == std::string::npos)
        return ".";
    return name.substr(0, sep);
}

std::string BaseName(const std::string &path)
{
    const size_t sep = lastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

FileManager::FileManager(const std::vector<InputSpec> &inputs, const std::string &outputFile, bool keep)
    : inputs_(inputs), outDir_(outputFile.empty() ? "." : GetDirectory(outputFile)), runIndex_(paRun), keep_(keep)
{
    // When files are not kept, the name is registered before the directory is created. tempDir_
    // then stays unchanged until it is unregistered, because NewPARun returns early in that mode.
    tempDir_ = makeTempDirName();
    if (keep_)
        tempDir_ += "_out";
    else
        setSignalTempDir(tempDir_.c_str());
    try {
        createTempFiles();
    } catch (...) {
        // A failed start leaves nothing behind: the destructor does not run.
        if (!keep_) {
            for (const WorkFile &w : workFiles_)
                std::remove(w.path.c_str());
            for (const std::string &d : madeDirs_)
                rmdir(d.c_str());
            setSignalTempDir(nullptr);
        }
        throw;
    }
}

FileManager::~FileManager()
{
    if (keep_)
        return;
    // The files have to go first, since rmdir removes only an empty directory.
    for (const WorkFile &w : workFiles_)
        std::remove(w.path.c_str());
    rmdir(tempDir_.c_str());
    setSignalTempDir(nullptr);
}

std::string FileManager::makeTempDirName() const
{
    // The process id separates concurrent processes writing to one output directory. Kept
    // directories also carry the run number, so run 1 of process 42 gives "__pa_temp_1_42", to
    // which the callers add "_out".
    std::string name = outDir_ + "/__pa_temp_";
    if (keep_)
        name += std::to_string(runIndex_) + "_";
    return name + std::to_string(getpid());
}

std::string FileManager::uniqueWorkPath(const std::string &base, size_t number)
{
    // Inputs of one base name from different places must not share a copy.
    std::string file = base;
    // A second "y.o" that comes from input 3 becomes "3_y.o". If that is taken too, the prefix is
    // added again, so the name grows until it is free.
    while (taken_.count(file))
        file = std::to_string(number) + "_" + file;
    taken_.insert(file);
    return tempDir_ + "/" + file;
}

void FileManager::createTempFiles()
{
    bool made = false;
    if (!ensureDirectory(tempDir_, made))
        PA_THROW_IN("createTempFiles", "Could not create directory '" + tempDir_ + "'");
    if (made)
        madeDirs_.push_back(tempDir_);
    size_t count = 0;
    for (const InputSpec &in : inputs_) {
        ++count;
        if (!in.archivePath.empty()) {
            std::string base = BaseName(in.archivePath);
            if (endsWith(base, ".a"))
                base.replace(base.size() - 2, 2, "_a");
            ElfFile file(in.archivePath, O_RDONLY, static_cast<uint32_t>(count));
            std::ifstream bytes;
            for (; file.currentName(); file.next()) {
                const std::string member = file.currentName();
                const bool selected = in.wholeArchive ? !in.excludedMembers.count(member)
                                                      : in.includedMembers.count(member) > 0;
                if (!selected)
                    continue;
                const uint32_t offset = file.currentObjectOffset();
                const uint32_t size = file.currentObjectSize();
                if (size == 0)
                    PA_THROW_IN("createTempFiles", "encountered the zero size file");
                // Opened at the first selected member, so an archive with nothing selected is not
                // opened a second time for reading.
                if (!bytes.is_open())
                    bytes = openInput(in.archivePath);
                // Error flags left on the shared stream would make the seek fail, so they are
                // cleared before moving to the next member.
                bytes.clear();
                bytes.seekg(offset);
                WorkFile w;
                // Member y.o of libx.a is stored as "libx_a_y.o". Its w.name stays empty, so
                // workPathOf skips it and inputNameOf returns an empty string for it.
                w.path = uniqueWorkPath(base + "_" + member, count);
                copyContents(bytes, size, w.path);
                auto secs = in.memberSections.find(member);
                if (secs != in.memberSections.end())
                    w.discardedSections = secs->second;
                workFiles_.push_back(std::move(w));
            }
        } else {
            std::ifstream bytes = openInput(in.objectPath);
            const size_t size = streamSize(bytes);
            if (size == 0)
                PA_THROW_IN("createTempFiles", "encountered the zero size file");
            WorkFile w;
            w.path = uniqueWorkPath(BaseName(in.objectPath), count);
            copyContents(bytes, size, w.path);
            w.name = in.objectPath;
            w.discardedSections = in.objectSections;
            workFiles_.push_back(std::move(w));
        }
    }
}

void FileManager::NewPARun()
{
    if (paRun == runIndex_)
        return;
    // Runs must advance one at a time, because each kept run copies its files from the directory
    // of the run before it.
    if (paRun != runIndex_ + 1)
        PA_THROW_IN("NewPARun", "Bad paRun value");
    // Updated before makeTempDirName is called, which builds the new directory name from
    // runIndex_.
    runIndex_ = paRun;
    if (!keep_)
        return;
    const std::string oldDir = tempDir_;
    tempDir_ = makeTempDirName() + "_out";
    bool made = false;
    if (!ensureDirectory(tempDir_, made))
        PA_THROW_IN("NewPARun", "Could not create directory '" + tempDir_ + "'");
    for (WorkFile &w : workFiles_) {
        // Swaps the directory prefix and keeps the rest, so "<old dir>/y.o" becomes "<new
        // dir>/y.o". The old copies stay on disk as the result of the earlier run.
        const std::string next = tempDir_ + w.path.substr(oldDir.size());
        std::ifstream bytes = openInput(w.path);
        const size_t size = streamSize(bytes);
        if (size == 0)
            PA_THROW_IN("NewPARun", "encountered the zero size file");
        copyContents(bytes, size, next);
        w.path = next;
    }
}

std::string FileManager::workPathOf(const std::string &inputName) const
{
    for (const WorkFile &w : workFiles_)
        if (!w.name.empty() && w.name == inputName)
            return w.path;
    return "";
}

std::string FileManager::inputNameOf(const std::string &path) const
{
    std::string p = path;
    // A caller may still hold a path from an earlier run's directory. Its directory part is
    // replaced by the current one, since workFiles_ holds current paths only. The empty check
    // matters because GetDirectory throws on an empty name.
    if (runIndex_ != 0 && p.compare(0, tempDir_.size(), tempDir_) != 0 && !p.empty())
        p = tempDir_ + p.substr(GetDirectory(p).size());
    for (const WorkFile &w : workFiles_)
        if (w.path == p)
            return w.name;
    return "";
}

} // namespace pa
