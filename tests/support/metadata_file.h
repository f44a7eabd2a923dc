// An empty metadata file, as the driver hands one to the code generator
// before the first pass writes anything into it.
#pragma once
#include <cstdio>
#include <filesystem>

#include "metadata.h"

inline bool write_empty_metadata(const std::filesystem::path &path)
{
    md_metadata_t *m = md_new();
    FILE *f = fopen(path.c_str(), "wb");
    bool ok = f && md_write(m, f);
    if (f && fclose(f) != 0)
        ok = false;
    md_free(m);
    return ok;
}
