#!/bin/bash
# Reports the program bytes of every run-time routine and its cycles on the
# test core (call and return included) over seeded operands: least, mean
# and most. Not run by the tests; the numbers weigh in the code-size
# benchmark. bench/runtime_cycles.txt holds the table for the default
# calls: write it again when a routine changes.
#
# Usage: bench/runtime_cycles.sh [BUILD] [CALLS]
#   BUILD  the build tree (default build), its installed aszep18 and bindle
#   CALLS  calls per routine (default 200)
set -euo pipefail

build=$(realpath "${1:-build}")
calls=${2:-200}
tool="$build/bench/runtime_cycles"
[ -x "$tool" ] || { echo "no $tool: build the plain tree first" >&2; exit 2; }
exec "$tool" "$calls"
