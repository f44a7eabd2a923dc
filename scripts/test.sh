#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the
# AddressSanitizer/UndefinedBehaviorSanitizer build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The plain tree is built without debug information, which is a quarter of
# its compile time and which no test reads; the sanitizer tree keeps its
# line tables for the reports.
for cfg in build:-DQV8_SANITIZE=OFF:-DCMAKE_BUILD_TYPE=Release build-asan:-DQV8_SANITIZE=ON; do
  dir=$top/${cfg%%:*}
  opts=${cfg#*:}
  bash "$top/scripts/build.sh" "$dir" ${opts//:/ }
  echo "== tests in ${cfg%%:*}"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
