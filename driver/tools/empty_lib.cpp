// Writes libraries without members, the p1 libraries the installation
// carries until a run-time library fills them.
// Usage: empty_lib <directory> <name>...
#include <cstdio>
#include <string>

#include "libformat.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: empty_lib <directory> <name>...\n");
        return 2;
    }
    uint8_t header[LIB_HEADER_SIZE];
    lib_encodeHeader(header, lib_header_t{0, 0});
    for (int i = 2; i < argc; i++) {
        const std::string path = std::string(argv[1]) + "/" + argv[i];
        FILE *f = fopen(path.c_str(), "wb");
        const bool ok = f && fwrite(header, 1, sizeof header, f) == sizeof header;
        if ((f && fclose(f) != 0) || !ok) {
            fprintf(stderr, "empty_lib: cannot write %s\n", path.c_str());
            remove(path.c_str());
            return 1;
        }
    }
    return 0;
}
