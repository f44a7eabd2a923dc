// Models read from bytes, written back to bytes, and record streams split
// into their records, for the writer and dump tests.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "objcode.h"
#include "objerr.h"
#include "objwrite.h"
#include "recbytes.h"

namespace mio {

using bytes_t = std::vector<uint8_t>;

struct record_t {
    unsigned type;
    bytes_t data;
};

// Each record is a header of three bytes, the data length (low byte first) and the type, followed
// by the data. The length leaves the header out: 02 00, a type and two data bytes move at by 3 + 2
// = 5. A tail shorter than a header ends the loop without adding a record.
inline std::vector<record_t> records_of(const bytes_t &stream)
{
    std::vector<record_t> out;
    for (size_t at = 0; at + 3 <= stream.size();) {
        const size_t n = stream[at] | size_t(stream[at + 1]) << 8;
        out.push_back({stream[at + 2], bytes_t(stream.begin() + long(at + 3), stream.begin() + long(at + 3 + n))});
        at += 3 + n;
    }
    return out;
}

inline std::vector<unsigned> types_of(const std::vector<record_t> &records)
{
    std::vector<unsigned> out;
    for (const record_t &r : records)
        out.push_back(r.type);
    return out;
}

// Writing leaves the stream position at the end, hence the rewind. c is an int so that a data byte
// of 0xFF stays distinct from EOF.
inline std::string read_all(FILE *f)
{
    std::string s;
    rewind(f);
    for (int c; (c = getc(f)) != EOF;)
        s.push_back(static_cast<char>(c));
    return s;
}

inline std::string first_error(objcode_t *m)
{
    if (!objerr_count(objcode_getErrors(m)))
        return "";
    objerr_entry_t e = objerr_get(objcode_getErrors(m), 0);
    return objerr_toString(&e);
}

// Owns m from construction to destruction; copying is deleted because two copies would free the
// same model.
struct model_t {
    objcode_t *m = objcode_new();
    model_t() = default;
    model_t(const model_t &) = delete;
    ~model_t() { objcode_free(m); }

    bool read(const bytes_t &bytes)
    {
        FILE *f = stream_of(bytes);
        const bool ok = objcode_read(m, f);
        fclose(f);
        return ok;
    }
    // The model written as an object file; empty when the write fails.
    bytes_t write()
    {
        FILE *f = tmpfile();
        bytes_t out;
        if (objcode_write(m, f)) {
            const std::string s = read_all(f);
            out.assign(s.begin(), s.end());
        }
        fclose(f);
        return out;
    }
};

} // namespace mio
