// A small child program for the command-line and trace tests. It appends a
// report to the file named by CMDLINE_PROBE_OUT:
//   raw N        then its N raw arguments
//   expanded M   then the M arguments of cmdline_args
//   script       then the file after "-s" (when run as the debugger)
// each argument as "<length>:<bytes>" on a line. CMDLINE_PROBE_SAY makes it
// write "out" and "err" lines to its standard streams, CMDLINE_PROBE_EXIT
// gives its exit status. Without arguments it reads them with getargs and
// prints them, one in brackets a line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdline.h"
#include "vector.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "probe";
}

namespace {

void put_arg(FILE *f, const char *arg)
{
    fprintf(f, "%zu:", strlen(arg));
    fwrite(arg, 1, strlen(arg), f);
    fputc('\n', f);
}

void copy_file(FILE *to, const char *path)
{
    FILE *in = fopen(path, "rb");
    if (!in)
        return;
    char buf[4096];
    size_t n;
    std::string text;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        text.append(buf, n);
    fclose(in);
    put_arg(to, text.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 1) {
        char **args = getargs(0, "probe");
        for (int i = 1; i < getargs_count(); i++)
            printf("[%s]\n", args[i]);
        return 0;
    }
    const char *out_path = getenv("CMDLINE_PROBE_OUT");
    FILE *out = out_path ? fopen(out_path, "a") : nullptr;
    if (out) {
        fprintf(out, "raw %d\n", argc - 1);
        for (int i = 1; i < argc; i++)
            put_arg(out, argv[i]);
        if (argc > 2 && strcmp(argv[1], "-s") == 0) {
            fprintf(out, "script\n");
            copy_file(out, argv[2]);
        } else {
            vec_t *args = cmdline_args(argc, argv);
            fprintf(out, "expanded %u\n", vec_size(args));
            for (uint32_t i = 0; i < vec_size(args); i++)
                put_arg(out, static_cast<const char *>(vec_elementAt(args, i)));
            vec_free(args);
        }
        fclose(out);
    }
    if (getenv("CMDLINE_PROBE_SAY")) {
        printf("out\n");
        fprintf(stderr, "err\n");
    }
    const char *status = getenv("CMDLINE_PROBE_EXIT");
    return status ? atoi(status) : 0;
}
