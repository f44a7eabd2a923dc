/*
 * Turns a comma-separated list into entries of the shared testopts table. Parsing only adds to the
 * table, so testopts_reset must run first if earlier switches are not to remain.
 */
#include "cg_testopts.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "stringcache.h"

testopt_t testopts[TESTOPT_COUNT] = {
    {0, nullptr, "stack"}, {0, nullptr, "banks"}, {0, nullptr, "nowreg"}, {0, nullptr, "oldbanking"}};

void testopts_parse(const char *list)
{
    const std::string text = list ? list : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        for (testopt_t &row : testopts) {
            // The compare ignores case and stops at the end of the row's name, so that a value may
            // follow: "Banks=3" enables "banks" with value "3".
            if (strncasecmp(item.c_str(), row.name, strlen(row.name)) != 0)
                continue;
            row.enabled = 1;
            const size_t eq = item.find('=');
            if (eq != std::string::npos && eq + 1 < item.size())
                row.value = strcache_dup(item.c_str() + eq + 1);
            break;
        }
    }
}

void testopts_finish() {}

void testopts_reset()
{
    for (testopt_t &row : testopts) {
        row.enabled = 0;
        row.value = nullptr;
    }
}
