// A fixture whose tests run in a scratch directory of their own.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "scratch.h"

class InScratchDir : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        char *old = getcwd(nullptr, 0);
        ASSERT_NE(old, nullptr);
        old_ = old;
        free(old);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        char *here = getcwd(nullptr, 0); // as the system spells it
        root_ = here;
        free(here);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_.c_str()), 0); }
    std::string root_;

private:
    ScratchDir dir_;
    std::string old_;
};
