// The hex engine in a clean state with its messages collected, a scratch
// directory for its files, and helpers to load arguments and run it.
#pragma once
#include <gtest/gtest.h>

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

    ScratchDir dir;
};
