// Digest throughput: hashes one large buffer with each digest on each code
// path and prints the rate; with files, hashes each file as the manifest
// code does. Usage: sha_bench [MiB] | sha_bench --file FILE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "shahash.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "sha_bench";
}

namespace {

// Times init, one update over the whole buffer and final together, and returns decimal gigabytes
// (1e9 bytes) per second. The output array is sized for SHA-256, whose 32 bytes also hold the 20
// of SHA-1, so both digests share this template.
template <class Ctx, class Init, class Update, class Final>
double rate(const std::vector<uint8_t> &buf, Init init, Update update, Final final)
{
    Ctx ctx;
    uint8_t out[SHA256_DIGEST_SIZE];
    auto start = std::chrono::steady_clock::now();
    init(&ctx);
    update(&ctx, buf.data(), buf.size());
    final(&ctx, out);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return double(buf.size()) / took.count() / 1e9;
}

} // namespace

int hash_files(int count, char **paths)
{
    double bytes = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; i++) {
        struct stat st;
        // A path that stat cannot read adds nothing to the byte total, but it still goes to the
        // hash call and still counts as a file.
        if (stat(paths[i], &st) == 0)
            bytes += double(st.st_size);
        sha256_file_hex(paths[i]);
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    printf("sha256 files    %6.2f GB/s (%d files, %.0f bytes, %.3f s)\n", bytes / took.count() / 1e9, count,
           bytes, took.count());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "--file"))
        return hash_files(argc - 2, argv + 2);
    // Text that is not a number parses as 0 and so ends in the usage message.
    long mib = argc > 1 ? strtol(argv[1], nullptr, 10) : 512;
    if (mib <= 0) {
        fprintf(stderr, "usage: sha_bench [MiB]\n");
        return 2;
    }
    std::vector<uint8_t> buf(size_t(mib) << 20);
    // Keeps bits 24 to 31 of the product, so neighbouring bytes differ: i = 1 gives 0x9E, i = 2
    // gives 0x3C.
    for (size_t i = 0; i < buf.size(); i++)
        buf[i] = uint8_t(i * 2654435761u >> 24);
    for (bool ni : {true, false}) {
        if (ni && !shahash_has_sha_ni())
            continue;
        // The switch holds for both digests below, so it must come before either rate is taken.
        shahash_use_sha_ni(ni);
        const char *path = ni ? "sha-ni" : "portable";
        printf("sha256 %-8s %6.2f GB/s\n", path,
               rate<sha256_ctx_t>(buf, sha256_init, sha256_update, sha256_final));
        printf("sha1   %-8s %6.2f GB/s\n", path, rate<sha1_ctx_t>(buf, sha1_init, sha1_update, sha1_final));
    }
    return 0;
}
