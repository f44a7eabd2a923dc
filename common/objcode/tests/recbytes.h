// Builds record data and whole record streams for the tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "objbyteorder.h"

struct RecBytes {
    std::vector<uint8_t> b;
    const objbyteorder_t *order = objbyteorder_default();

    RecBytes &u8(unsigned v)
    {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    RecBytes &u16(unsigned v)
    {
        uint8_t buf[2];
        objbyteorder_put16(order, buf, static_cast<uint16_t>(v));
        b.insert(b.end(), buf, buf + 2);
        return *this;
    }
    RecBytes &u32(uint32_t v)
    {
        uint8_t buf[4];
        objbyteorder_put32(order, buf, v);
        b.insert(b.end(), buf, buf + 4);
        return *this;
    }
    // A string with its terminator.
    RecBytes &str(const std::string &s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    RecBytes &raw(const std::string &s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    RecBytes &append(const RecBytes &other)
    {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
    RecBytes &fill(size_t n, uint8_t v = 0)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
    // The data as one record of the given type: header, then the data.
    std::vector<uint8_t> record(unsigned type) const
    {
        std::vector<uint8_t> r = {static_cast<uint8_t>(b.size()), static_cast<uint8_t>(b.size() >> 8),
                                  static_cast<uint8_t>(type)};
        r.insert(r.end(), b.begin(), b.end());
        return r;
    }
    uint32_t size() const { return static_cast<uint32_t>(b.size()); }
    const uint8_t *data() const { return b.data(); }
};

// A stream over bytes, for the readers.
inline FILE *stream_of(const std::vector<uint8_t> &bytes)
{
    FILE *f = tmpfile();
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One whole record of the given type around the data.
inline std::vector<uint8_t> record(unsigned type, const RecBytes &data)
{
    return data.record(type);
}
