// The QEL built-in functions that -mprint-builtins lists.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "qv8cc.h"

namespace {

// Built and sorted once, on the first call, and kept for the life of the process. Because of the
// sort, a new name may stand anywhere in the initializer; the output starts with
// "__builtin_qel_cli" whatever the order here.
const std::vector<std::string> &qel_builtins()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {
            "__builtin_qel_nop",        "__builtin_qel_sei",          "__builtin_qel_cli",
            "__builtin_qel_sleep",      "__builtin_qel_wdr",          "__builtin_qel_swap",
            "__builtin_qel_fmul",       "__builtin_qel_fmuls",        "__builtin_qel_fmulsu",
            "__builtin_qel_delay_cycles", "__builtin_qel_flash_segment", "__builtin_qel_insert_bits",
            "__builtin_qel_nops",       "__builtin_software_breakpoint",
        };
        std::sort(v.begin(), v.end());
        return v;
    }();
    return names;
}

} // namespace

void printQelBuiltins()
{
    for (const std::string &n : qel_builtins())
        printf("%s\n", n.c_str());
    // Pushes the list out at once instead of leaving it in the buffer.
    fflush(stdout);
}
