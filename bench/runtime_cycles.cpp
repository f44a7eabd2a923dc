// Program bytes and cycles of each run-time routine on the test core, the
// cycles from the call to the return, over seeded operands: the least, the
// mean and the most.
// Usage: runtime_cycles [CALLS] (default 200 per routine)
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rt_harness.h"
#include "rt_routines.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "runtime_cycles";
}

namespace {

std::vector<std::string> routineNames()
{
    std::vector<std::string> out;
    if (DIR *d = opendir(rt_sourceDir().c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 3 && n.substr(n.size() - 3) == ".as")
                out.push_back(n.substr(0, n.size() - 3));
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The routine's own program bytes, from its source: one word per
// instruction, two for the instructions that carry a second word.
unsigned routineBytes(const std::string &name)
{
    std::ifstream in(rt_sourceDir() + "/" + name + ".as");
    unsigned bytes = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || (line[0] != '\t' && line[0] != ' '))
            continue; // a label or a comment
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == ';')
            continue;
        bytes += (op == "movff" || op == "lfsr" || op == "call" || op == "goto") ? 4 : 2;
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned count = argc > 1 ? static_cast<unsigned>(atoi(argv[1])) : 200;
    char tmpl[] = "/tmp/rt-cycles-XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir || !count) {
        fprintf(stderr, "usage: runtime_cycles [CALLS]\n");
        return 2;
    }
    int status = 0;
    printf("%-12s %6s %8s %8s %8s\n", "routine", "bytes", "least", "mean", "most");
    for (const std::string &name : routineNames()) {
        const rt_proto_t *p = rt_findProto(name);
        if (!p)
            continue;
        const std::vector<std::string> types = rt_paramTypes(*p);
        const bool pointers = std::any_of(types.begin(), types.end(), rt_isPointer);
        std::mt19937_64 rng(1);
        std::vector<rt_call_t> calls;
        for (unsigned i = 0; i < count; i++) {
            rt_call_t c;
            unsigned nth_pointer = 0;
            for (const std::string &t : types) {
                if (rt_isPointer(t))
                    c.args.push_back(16 * nth_pointer++);
                else if (pointers && t == "ui")
                    c.args.push_back(rng() % 16); // a count of bytes in the block
                else
                    c.args.push_back(rng());
            }
            if (pointers) {
                // strings of up to 15 bytes, or operands, in two halves
                for (unsigned k = 0; k < 32; k++)
                    c.block.push_back(static_cast<uint8_t>(1 + rng() % 255));
                c.block[rng() % 16] = 0;
                c.block[16 + rng() % 16] = 0;
            }
            calls.push_back(std::move(c));
        }
        const rt_run_t r = rt_run(dir, name, calls);
        if (!r.ok) {
            fprintf(stderr, "%s: %s", name.c_str(), r.messages.c_str());
            status = 1;
            continue;
        }
        uint64_t least = ~0ull, most = 0, sum = 0;
        for (const rt_outcome_t &o : r.outcomes) {
            least = std::min(least, o.cycles);
            most = std::max(most, o.cycles);
            sum += o.cycles;
        }
        printf("%-12s %6u %8llu %8.1f %8llu\n", name.c_str(), routineBytes(name), static_cast<unsigned long long>(least),
               static_cast<double>(sum) / static_cast<double>(r.outcomes.size()),
               static_cast<unsigned long long>(most));
    }
    std::string cleanup = std::string("rm -rf ") + dir;
    if (system(cleanup.c_str()) != 0)
        status = 1;
    return status;
}
