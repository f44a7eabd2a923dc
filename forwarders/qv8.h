// qv8, the compatibility driver: takes a legacy command line, picks the
// legacy driver of the device (zepc18 for ZEP18 devices, the outside zepc for
// the others), adds the options of the chosen C language extension and runs
// the driver through a command file.
#pragma once
#include <cstdio>

struct vec_t;

// The program: 0 when the driver succeeded, 1 otherwise.
int qv8_main(int argc, const char *const *argv);

// Chooses the extension by name (case ignored) and appends its options to
// forwarded; fatal 1443 for an unknown name, 1444 for a second, different one.
void selectExtension(const char *name, vec_t *forwarded);
// Standard error to the error file, or to standard output without one.
void redirectErrors();
// Runs the driver of the installation's program directory with the
// forwarded options; true when it exited with 0.
bool runDriver(const char *driver, vec_t *forwarded);
// Runs command[0] with command[1..] through a command file (always when
// force is set): the exit status, -1 when the file cannot be written or the
// program cannot be started.
int qv8_spawn(vec_t *command, int force);

// The driver that a command file names: "zepc18" when its first line holding
// "--chip=" names a ZEP18 device, "zepc" when that line names another; null
// without such a line or when the file cannot be read.
const char *qv8_cmdfileDriver(const char *path);
const char *qv8_cmdfileDriverStream(FILE *f);

// Back to the state at start, for tests.
void qv8_reset();
