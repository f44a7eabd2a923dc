// A small child program for the process and installation tests:
//   args A...    prints each argument in brackets, one a line
//   exit N       exits with status N
//   kill N       is killed by signal N
//   out          writes a line to standard output and one to standard error
//   where        prints the version, installation and data directories
//   version      prints the version banner
//   temps N      installs the signal handlers, makes a temporary file and a
//                temporary directory, prints their paths, then raises
//                signal N (0: exits normally)
//   hidden N     installs the signal handlers, sends standard output and
//                error to /dev/null, then raises signal N
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "alert.h"
#include "osdep.h"
#include "qvinstdir.h"
#include "registry.h"

void cleanup(int status)
{
    exit(status);
}

// A name with a blank, as some programs have, unless the test names one.
const char *osd_tool_name()
{
    const char *name = getenv("OSDEP_PROBE_TOOL");
    return name ? name : "code generator";
}

namespace {

const char *or_null(const char *s)
{
    return s ? s : "(null)";
}

void touch(const char *path)
{
    if (FILE *f = fopen(path, "w"))
        fclose(f);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 100;
    const char *mode = argv[1];
    int n = argc > 2 ? atoi(argv[2]) : 0;
    if (!strcmp(mode, "args")) {
        for (int i = 2; i < argc; i++)
            printf("[%s]\n", argv[i]);
        return 0;
    }
    if (!strcmp(mode, "exit"))
        return n;
    if (!strcmp(mode, "kill")) {
        signal(n, SIG_DFL);
        raise(n);
        return 101;
    }
    if (!strcmp(mode, "out")) {
        printf("to stdout\n");
        fflush(stdout);
        fprintf(stderr, "to stderr\n");
        return 0;
    }
    if (!strcmp(mode, "where")) {
        printf("%s\n%s\n%s\n", or_null(qvinstdir(QVINSTDIR_VERSION)),
               or_null(qvinstdir(QVINSTDIR_INSTALL)), or_null(reg_instdir(REG_DAT)));
        return 0;
    }
    if (!strcmp(mode, "version")) {
        reg_print_version();
        return 0;
    }
    if (!strcmp(mode, "temps")) {
        osd_install_signals();
        char *file = osd_tempfile(".cmd");
        char *dir = osd_tempdir();
        if (!file || !dir)
            return 102;
        touch(file);
        printf("%s\n%s\n", file, dir);
        fflush(stdout);
        free(file);
        free(dir);
        if (n)
            raise(n);
        return 0;
    }
    if (!strcmp(mode, "hidden")) {
        osd_install_signals();
        int fd = open("/dev/null", O_WRONLY);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
        raise(n);
        return 103;
    }
    return 100;
}
