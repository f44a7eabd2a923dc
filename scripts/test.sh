#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the
# AddressSanitizer/UndefinedBehaviorSanitizer build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for cfg in build:-DQV8_SANITIZE=OFF build-asan:-DQV8_SANITIZE=ON; do
  dir=$top/${cfg%%:*}
  bash "$top/scripts/build.sh" "$dir" "${cfg#*:}"
  echo "== tests in ${cfg%%:*}"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
