// Test helpers: a scratch directory removed afterwards, whole-file contents,
// and environment variables put back as they were.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <unistd.h>

#include "osdep.h"

// Gives tests a temporary directory, whole-file reading and writing, and environment changes that
// undo themselves. ScratchDir and EnvGuard clean up in their destructors, so this also happens
// when a failed assertion returns early from a test. The file functions take complete paths, which
// the directory's / operator can build.
class ScratchDir {
public:
    ScratchDir()
    {
        const char *base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qv8test-XXXXXX";
        // mkdtemp writes the real name over the X's in place, so tmpl holds it afterwards. On
        // failure path_ stays empty, which a caller can test through path().
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~ScratchDir() { osd_remove_tree(path_.c_str()); }
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

inline std::string read_file(const std::string &path)
{
    std::string text;
    // A file that can't be opened reads as an empty string, just like an empty file.
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
    }
    return text;
}

class EnvGuard {
public:
    ~EnvGuard()
    {
        for (const auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // value null: unset.
    void set(const std::string &name, const char *value)
    {
        // Only the first set() of a name saves the old value; a second one would otherwise record
        // the test's own value. nullopt means the variable was unset, which differs from being
        // empty.
        if (!saved_.count(name)) {
            const char *old = getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};
