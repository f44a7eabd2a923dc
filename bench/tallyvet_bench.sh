#!/bin/bash
# Times "tallyvet -c" over an installation-sized tree (1,200 files, about
# 76 MB) against 8 parallel sha256sum processes checking the same files.
# Not run by the tests.
#
# Usage: bench/tallyvet_bench.sh [TALLYVET] [RUNS]
#   TALLYVET  the installed program (default build/qv8/v2.50/bin/tallyvet)
#   RUNS      timed runs of each command (default 7), after one warm-up run
set -euo pipefail

tallyvet=$(realpath "${1:-build/qv8/v2.50/bin/tallyvet}")
runs=${2:-7}
[ -x "$tallyvet" ] || { echo "no program at $tallyvet" >&2; exit 2; }
command -v sha256sum >/dev/null || { echo "sha256sum is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tallyvet-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
inst=$work/inst

# Ten files of 4 MB spread through the listing, the rest up to 60 KB.
echo "building the tree in $inst ..."
for d in bin lib dat docs; do mkdir -p "$inst/$d"; done
dirs=(bin lib dat docs)
for ((i = 0; i < 1200; i++)); do
    if ((i % 120 == 7)); then size=4000000; else size=$((1 + (i * 104729) % 60000)); fi
    head -c "$size" /dev/urandom >"$inst/${dirs[i % 4]}/f$(printf %04d "$i")"
done
echo "$(find "$inst" -type f | wc -l) files, $(du -sm "$inst" | cut -f1) MB"

"$tallyvet" -g --instdir="$inst" --manifest="$work/manifest" >/dev/null

# The yardstick: the manifest cut into 8 pieces, each checked by its own
# sha256sum, all at once (the manifest lines are in its "*file" form).
(cd "$work" && split -n l/8 -d manifest piece.)
yardstick() {
    local pids=() p
    for p in "$work"/piece.*; do
        (cd "$inst" && sha256sum -c --quiet "$p") &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p"; done
}
ours() {
    "$tallyvet" -c --instdir="$inst" --manifest="$work/manifest" >/dev/null
}

# Median wall time of a command in seconds.
median_of() {
    local times=() t0 t1 i
    "$@" # warm-up, with the files in the page cache afterwards
    for ((i = 0; i < runs; i++)); do
        t0=$(date +%s.%N)
        "$@"
        t1=$(date +%s.%N)
        times+=("$(echo "$t1 - $t0" | bc)")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

a=$(median_of ours)
b=$(median_of yardstick)
printf 'tallyvet -c          %.3f s (median of %d)\n' "$a" "$runs"
printf '8 x sha256sum -c     %.3f s (median of %d)\n' "$b" "$runs"
printf 'ratio                %.2f\n' "$(echo "$a / $b" | bc -l)"
