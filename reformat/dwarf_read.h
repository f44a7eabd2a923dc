// A bounded cursor over a DWARF section. A read that runs past the end
// clears ok and leaves the cursor at the end, so every later read fails too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine.h"

struct dwarf_read_t {
    const uint8_t *p, *end;
    bool ok = true;

    size_t left() const { return p < end ? size_t(end - p) : 0; }
    bool has(uint64_t n) const { return ok && left() >= n; }
    uint64_t get(unsigned n)
    {
        if (!has(n) || (n != 1 && n != 2 && n != 4 && n != 8))
            return fail();
        const uint64_t v = dwarf_get(p, n);
        p += n;
        return v;
    }
    uint64_t uleb()
    {
        uint64_t v = 0;
        unsigned shift = 0;
        for (;;) {
            if (p >= end) {
                ok = false;
                return v;
            }
            const uint8_t b = *p++;
            if (shift < 64)
                v |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            if (!(b & 0x80))
                return v;
        }
    }
    int64_t sleb()
    {
        uint64_t v = 0;
        unsigned shift = 0;
        for (;;) {
            if (p >= end) {
                ok = false;
                return int64_t(v);
            }
            const uint8_t b = *p++;
            if (shift < 64)
                v |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            if (!(b & 0x80)) {
                if (shift < 64 && (b & 0x40))
                    v |= ~uint64_t(0) << shift;
                return int64_t(v);
            }
        }
    }
    // A NUL-ended string, at most max characters kept; false when the
    // section ends before the NUL.
    bool string(std::string *out, size_t max)
    {
        out->clear();
        while (p < end && *p) {
            if (out->size() < max)
                out->push_back(char(*p));
            p++;
        }
        if (p >= end) {
            ok = false;
            return false;
        }
        p++;
        return true;
    }

private:
    uint64_t fail()
    {
        ok = false;
        p = end;
        return 0;
    }
};
