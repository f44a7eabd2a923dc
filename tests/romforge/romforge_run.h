// Runs the installed romforge in a scratch directory, as a user runs it.
#pragma once
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_run.h"
#include "scratch.h"

class RomforgeRun : public testing::Test {
protected:
    const std::string program = QV8_VERSION_DIR "/zep/bin/romforge";

    // Standard input comes from the text; a file-size limit (bytes, 0 for
    // none) makes writes beyond it fail in the child.
    Outcome run(std::vector<std::string> args, const std::string &input = "", rlim_t fileLimit = 0)
    {
        return run_program(program, std::move(args), s_.path(), input, fileLimit);
    }

    std::string file(const std::string &name) { return read_file(s_ / name); }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }

    // Names in the scratch directory other than the run's own files.
    std::vector<std::string> listing()
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(s_.path().c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDir s_;
};

// One Intel HEX record with its checksum.
inline std::string hexrec(unsigned type, unsigned addr, const std::vector<unsigned> &bytes)
{
    char buf[16];
    unsigned sum = unsigned(bytes.size()) + (addr >> 8) + (addr & 0xFF) + type;
    snprintf(buf, sizeof buf, ":%02X%04X%02X", unsigned(bytes.size()), addr & 0xFFFF, type);
    std::string r = buf;
    for (unsigned b : bytes) {
        snprintf(buf, sizeof buf, "%02X", b & 0xFF);
        r += buf;
        sum += b;
    }
    snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return r + buf;
}

inline std::string datarec(unsigned addr, const std::vector<unsigned> &bytes)
{
    return hexrec(0, addr, bytes);
}

const std::string endrec = ":00000001FF\n";
