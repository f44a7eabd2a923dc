// The installation manifest checker: writes a manifest of every file below
// an installation directory, or checks one against the files, splitting the
// manifest into ranges of lines that copies of this program check at once.
// The verdict is the exit status.
#pragma once
#include <cstdint>
#include <vector>

struct vec_t;

// Settings from the command line.
struct tallyvet_settings_t {
    const char *tv_program;   // argv[0] as started
    const char *tv_manifest;  // absolute; null until given
    const char *tv_instdir;   // absolute; null until given
    bool tv_generate;
    bool tv_check;
    bool tv_range;            // a range request (--check=) was given
    long tv_position;         // byte offset of the range's first line
    unsigned tv_first;        // lines counted from 0, both inclusive
    unsigned tv_last;
    int tv_tasks;             // -1 until given
    int tv_level;             // message level; 0 prints nothing
};

extern tallyvet_settings_t tallyvet_settings;

// One child's share of a check: lines first to last, the first at position.
struct tallyvet_range_t {
    long r_position;
    unsigned r_first;
    unsigned r_last;
};

// Back to the settings before any argument.
void tallyvet_reset();

// Reads the expanded arguments into the settings: -1 to go on, otherwise the
// status to exit with at once (help, a malformed value).
int tallyvet_parse(vec_t *args);
// The decision after the arguments: the exit status.
int tallyvet_run();
// Both together, for main.
int tallyvet_main(int argc, const char *const *argv);

void tallyvet_usage();

bool generate_manifest(const char *manifest, const char *instdir);
bool check_manifest(const char *manifest, const char *instdir);
bool check_manifest_range(const char *manifest, const char *instdir, long position, unsigned first,
                          unsigned last);

// How many processes check a manifest of the given number of lines, with
// this many processors and a task limit (-1 or 0: none).
unsigned tallyvet_task_count(unsigned lines, unsigned cpus, int tasks);
// The children's ranges for up to n processes over the manifest whose line
// starts are in index (its size is the number of lines); every line falls
// in exactly one range.
std::vector<tallyvet_range_t> tallyvet_split(const std::vector<long> &index, unsigned n);
