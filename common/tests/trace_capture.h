// Collects the trace lines a test provokes.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "qvdebug.h"

class TraceCapture {
public:
    TraceCapture() : stream_(open_memstream(&buf_, &len_)) { db_set_trace_stream(stream_); }
    ~TraceCapture()
    {
        // Detached before the close, so that tracing is not left with a closed stream.
        db_set_trace_stream(nullptr);
        fclose(stream_);
        free(buf_);
    }
    std::vector<std::string> lines()
    {
        // The buffer and length are brought up to date only by a flush or close.
        fflush(stream_);
        std::vector<std::string> out;
        std::istringstream in(std::string(buf_, len_));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

private:
    char *buf_ = nullptr;
    size_t len_ = 0;
    // Declared last: the initialisers of buf_ and len_ must run before open_memstream fills them.
    FILE *stream_;
};
