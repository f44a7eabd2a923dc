// Runs the installed shelvar and dump in a scratch directory, with object
// and library fixtures built byte by byte.
#pragma once
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "libformat.h"
#include "objfixtures.h"
#include "program_run.h"
#include "scratch.h"

namespace libtest {

using bytes_t = std::vector<uint8_t>;

inline std::string str(const bytes_t &b)
{
    return std::string(b.begin(), b.end());
}

struct sym_t {
    const char *name;
    unsigned flags; // 16 global, low bits the type
};

// An object file: IDENT, one SYM record, END.
inline std::string object(std::initializer_list<sym_t> syms, const std::string &tail = "")
{
    RecBytes s;
    for (const sym_t &x : syms)
        s.u32(0).u16(x.flags).str((x.flags & 15) == 6 ? "" : "text").str(x.name);
    return str(concat({fx::ident(), s.record(OBJ_REC_SYM), fx::end()})) + tail;
}

struct entry_t {
    std::string name;
    std::vector<std::pair<unsigned, std::string>> syms; // type, name
    std::string body;
    int symAreaField = -1; // the stored size when it should be wrong
    uint32_t time = 0;
};

// A library as the format lays it out; dirField overrides the header's
// directory size when not negative.
inline std::string library(const std::vector<entry_t> &entries, long dirField = -1)
{
    std::string dir, bodies;
    for (const entry_t &e : entries) {
        std::string area;
        for (const auto &[type, name] : e.syms)
            area += std::string(1, char(type)) + name + std::string(1, '\0');
        uint8_t h[LIB_ENTRY_SIZE];
        const uint32_t symsize = e.symAreaField >= 0 ? uint32_t(e.symAreaField) : uint32_t(area.size());
        lib_encodeEntry(h, {uint16_t(symsize), uint16_t(e.syms.size()), uint32_t(e.body.size()), e.time});
        dir += std::string(reinterpret_cast<char *>(h), sizeof h) + e.name + std::string(1, '\0') + area;
        bodies += e.body;
    }
    uint8_t h[LIB_HEADER_SIZE];
    lib_encodeHeader(h, {uint16_t(dirField >= 0 ? dirField : long(dir.size())), uint16_t(entries.size())});
    return std::string(reinterpret_cast<char *>(h), sizeof h) + dir + bodies;
}

class ProgramRun : public testing::Test {
protected:
    const std::string shelvar = QV8_VERSION_DIR "/zep/bin/shelvar";
    const std::string dumper = QV8_VERSION_DIR "/zep/bin/dump";

    Outcome lib(std::vector<std::string> args, const std::string &input = "", rlim_t fileLimit = 0)
    {
        return run_program(shelvar, std::move(args), s_.path(), input, fileLimit);
    }
    Outcome libIn(const std::string &dir, std::vector<std::string> args)
    {
        return run_program(shelvar, std::move(args), s_ / dir);
    }
    Outcome dump(std::vector<std::string> args, const std::string &input = "")
    {
        return run_program(dumper, std::move(args), s_.path(), input);
    }

    std::string file(const std::string &name) { return read_file(s_ / name); }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }
    std::string path(const std::string &name) { return s_ / name; }

    ScratchDir s_;
};

} // namespace libtest
