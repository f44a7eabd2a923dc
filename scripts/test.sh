#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the
# AddressSanitizer/UndefinedBehaviorSanitizer build. QV8_JOBS sets the
# number of parallel jobs (default: one per processor), for a shared machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QV8_JOBS=${QV8_JOBS:-$(nproc)}
# Leak detection is set per test in the sanitizer tree (QV8_LEAKING_TESTS
# in CMakeLists.txt names the tests whose programs still leak).
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The processor time of each phase, from the children's totals that the
# shell keeps, so that the log shows where the time of a run goes.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
cpu_last=0
cpu_mark() {
  times >"$cpu_file"
  local now
  now=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.0f", t }' "$cpu_file")
  echo "== cpu: $1 $((now - cpu_last)) s (user+sys)"
  cpu_last=$now
}

bash "$top/scripts/setup.sh"
cpu_mark setup
# The plain tree is built without debug information, which is a quarter of
# its compile time and which no test reads; the sanitizer tree keeps its
# line tables for the reports.
# Uninstrumented, the fuzz smoke runs finish their inputs well within their
# time budget; instrumented, most of them stop at it, so there the budget
# is what they cost: a smaller one, unless QV8_FUZZ_SMOKE_SECONDS is set.
smoke_plain=${QV8_FUZZ_SMOKE_SECONDS:-20}
smoke_asan=${QV8_FUZZ_SMOKE_SECONDS:-8}
# Each test program runs whole (or in a few shards) instead of once per
# case: the starts cost more than most of the cases, and a failure still
# shows the failed cases' output.
# The sanitizer tree is built by clang, so that it also links and runs the
# coverage-guided fuzzers; with gcc alone it runs the smoke runs only.
asan_cc=""
if command -v clang++-16 >/dev/null && command -v clang-16 >/dev/null; then
  asan_cc=:-DCMAKE_CXX_COMPILER=clang++-16:-DCMAKE_C_COMPILER=clang-16
fi
for cfg in build:$smoke_plain:-DQV8_SANITIZE=OFF:-DCMAKE_BUILD_TYPE=Release build-asan:$smoke_asan:-DQV8_SANITIZE=ON$asan_cc; do
  name=${cfg%%:*}
  dir=$top/$name
  opts=${cfg#*:}
  smoke=${opts%%:*}
  opts=${opts#*:}
  bash "$top/scripts/build.sh" "$dir" ${opts//:/ } -DQV8_TEST_PER_CASE=OFF
  cpu_mark "build $name"
  echo "== tests in $name"
  QV8_FUZZ_SMOKE_SECONDS=$smoke ctest --test-dir "$dir" --output-on-failure -j "$QV8_JOBS"
  cpu_mark "tests in $name"
done
