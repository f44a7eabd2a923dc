// Times the p1 token reader over a generated file of statements shaped like
// the front end's output (position markers, operators, names, constants and
// type strings): megabytes tokenised per second.
//   p1token_bench [megabytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lex.h"
#include "osdep.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "p1token_bench";
}

int main(int argc, char **argv)
{
    const long megabytes = argc > 1 ? atol(argv[1]) : 64;
    char *path = osd_tempfile("p1");
    FILE *f = fopen(path, "w");
    if (!f) {
        perror(path);
        return 1;
    }
    const std::string block = "\"120\n[e ; = _count + _count -> 1 `ui ( _update , -> _buffer `*uc 12\n"
                              "$ < _index 100 7\n:U 7\n[c _name_of_a_variable `*Cuc 2\n";
    size_t written = 0;
    while (written < static_cast<size_t>(megabytes) << 20) {
        fputs(block.c_str(), f);
        written += block.size();
    }
    fclose(f);

    f = fopen(path, "rb");
    lex_input_t in{};
    in.stream = f;
    in.remaining = LEX_UNLIMITED;
    size_t tokens = 0;
    const auto start = std::chrono::steady_clock::now();
    while (lexGetToken(&in) != LEX_EOF)
        tokens++;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fclose(f);
    remove(path);
    printf("%zu tokens, %.1f MB in %.3f s: %.1f MB/s\n", tokens, written / 1048576.0, s, written / 1048576.0 / s);
    return 0;
}
