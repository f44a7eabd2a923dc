// The hex engine in a clean state with its messages collected, a scratch
// directory for its files, and helpers to load arguments and run it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../tests/alert_fixture.h"
#include "../../tests/scratch.h"
#include "romforge.h"
#include "vector.h"

class EngineTest : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        romforge_reset();
        hex_clearErrno();
    }
    void TearDown() override
    {
        romforge_reset();
        AlertFixture::TearDown();
    }
    // Loads the options; "@" in an option stands for the scratch directory.
    int load(const std::vector<std::string> &options)
    {
        vec_t *v = vec_new();
        std::vector<std::string> texts;
        texts.reserve(options.size());
        for (std::string o : options) {
            for (size_t at; (at = o.find("%D")) != std::string::npos;)
                o.replace(at, 2, dir.path());
            texts.push_back(o);
        }
        for (std::string &t : texts)
            vec_add(v, t.data());
        int r = romforge_setArgs(v);
        vec_free(v);
        return r;
    }
    // Loads and runs; the run's result, 0 when loading failed.
    int run(const std::vector<std::string> &options) { return load(options) ? romforge_run(1) : 0; }
    std::string file(const std::string &name) const { return dir / name; }
    // The messages collected so far, one per line.
    std::string messages() const
    {
        std::string all;
        for (const std::string &l : captured)
            all += l;
        return all;
    }
    bool said(const std::string &text) const { return messages().find(text) != std::string::npos; }
    size_t count(const std::string &text) const
    {
        size_t n = 0;
        for (const std::string &l : captured)
            n += l.find(text) != std::string::npos;
        return n;
    }
    // Writes an Intel HEX file of data records at 16-bit addresses, the
    // extra records given, and the end record.
    std::string writeHex(const std::string &name, const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> &data,
                         const std::vector<std::string> &extra = {})
    {
        std::string text;
        for (const auto &[addr, bytes] : data)
            text += record(addr, 0, bytes);
        for (const std::string &e : extra)
            text += e;
        text += ":00000001FF\n";
        write_file(file(name), text);
        return file(name);
    }
    static std::string record(uint16_t addr, uint8_t type, const std::vector<uint8_t> &bytes)
    {
        char buf[16];
        unsigned sum = static_cast<unsigned>(bytes.size()) + (addr >> 8) + (addr & 0xFF) + type;
        snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()), addr, type);
        std::string r = buf;
        for (uint8_t b : bytes) {
            snprintf(buf, sizeof buf, "%02X", b);
            r += buf;
            sum += b;
        }
        snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        return r + buf;
    }
    // Standard output of a run.
    int runCapturing(const std::vector<std::string> &options, std::string &out)
    {
        testing::internal::CaptureStdout();
        int r = run(options);
        out = testing::internal::GetCapturedStdout();
        return r;
    }

    ScratchDir dir;
};
