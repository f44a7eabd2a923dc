// A fresh image and a clean error stack for every test, and the bytes of an
// address range as values (-1 where undefined).
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "hexdata.h"

struct ImageTest : ::testing::Test {
    hexdata_t *img = nullptr;
    void SetUp() override
    {
        hex_clearErrno();
        img = hex_new();
    }
    void TearDown() override { hex_free(img); }
    std::vector<int> bytes(uint64_t first, uint64_t last)
    {
        std::vector<int> v;
        for (uint64_t a = first; a <= last; a++)
            v.push_back(hex_hasByte(img, a) ? hex_getByte(img, a) : -1);
        return v;
    }
};
