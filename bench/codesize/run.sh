#!/usr/bin/env bash
# Code size report: each program here compiled for the 18F452 with the test
# front end's installation, and the program-memory bytes of its HEX file.
# With reference.txt ("name bytes" lines) beside it, the ratio to those sizes
# and the totals against the reference total. It prints, it never fails.
# Usage: bench/codesize/run.sh <build dir>
set -u
if [ $# -ne 1 ]; then
    echo "usage: $0 <build dir>" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
driver=$(cd "$1" 2>/dev/null && pwd)/cfe/qv8/v2.50/zep/bin/zepc18
if [ ! -x "$driver" ]; then
    echo "$0: no $driver (build the cfe_installation target)" >&2
    exit 2
fi
reference=$here/reference.txt
work=$(mktemp -d /tmp/qv8codesize-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Data bytes of an Intel HEX file below the configuration space (0x200000).
hexbytes() {
    awk '
        function hex(s,    v, i) {
            v = 0
            for (i = 1; i <= length(s); i++)
                v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
            return v
        }
        /^:/ {
            n = hex(substr($0, 2, 2)); addr = hex(substr($0, 4, 4)); type = hex(substr($0, 8, 2))
            if (type == 0) {
                for (i = 0; i < n; i++)
                    if (base + addr + i < 2097152)
                        bytes++
            } else if (type == 2) {
                base = hex(substr($0, 10, 4)) * 16
            } else if (type == 4) {
                base = hex(substr($0, 10, 4)) * 65536
            }
        }
        END { print bytes + 0 }' "$1"
}

refsize() {
    [ -f "$reference" ] || return 0
    awk -v name="$1" '$1 == name && $2 ~ /^[0-9]+$/ { print $2; exit }' "$reference"
}

# The first error a failed compile gave, else its last line.
firstError() {
    awk '/\([0-9]+\)/ && !/\(908\)/ && !/warning/ { print; found = 1; exit }
         { last = $0 }
         END { if (!found) print last }' "$1"
}

# Compiles (or assembles) one source in a directory of its own; prints the
# program-memory bytes, or fails with the first error in $dir/log.
build() {
    local source=$1 dir=$2 name hex
    name=$(basename "$source")
    mkdir -p "$dir"
    cp "$source" "$dir/"
    case $name in *.as) cp "$here/asm/codesize.inc" "$dir/" ;; esac
    hex=$dir/${name%.*}.hex
    (cd "$dir" && "$driver" --chip=18F452 "$name" >"$dir/log" 2>&1) && [ -f "$hex" ] || return 1
    hexbytes "$hex"
}

printf '%-16s %10s %10s %7s\n' program bytes reference ratio
total=0 compiled=0 failed=0 reftotal=0 sizetotal=0 refall=0
for source in "$here"/*.c; do
    name=$(basename "$source" .c)
    ref=$(refsize "$name")
    [ -n "$ref" ] && refall=$((refall + ref))
    if size=$(build "$source" "$work/$name"); then
        total=$((total + size))
        compiled=$((compiled + 1))
        if [ -n "$ref" ] && [ "$ref" -gt 0 ]; then
            reftotal=$((reftotal + ref))
            sizetotal=$((sizetotal + size))
            printf '%-16s %10d %10d %7s\n' "$name" "$size" "$ref" "$(awk -v a="$size" -v b="$ref" 'BEGIN { printf "%.3f", a / b }')"
        else
            printf '%-16s %10d\n' "$name" "$size"
        fi
    else
        failed=$((failed + 1))
        printf '%-16s %10s %10s   %s\n' "$name" "failed" "${ref:-}" "$(firstError "$work/$name/log")"
    fi
done
if [ "$reftotal" -gt 0 ]; then
    printf '%-16s %10d %10d %7s\n' total "$total" "$reftotal" "$(awk -v a="$sizetotal" -v b="$reftotal" 'BEGIN { printf "%.3f", a / b }')"
else
    printf '%-16s %10d\n' total "$total"
fi
echo "$compiled compiled, $failed not compiled; reference total of all programs $refall"
if [ "$failed" -eq 0 ] && [ "$reftotal" -gt 0 ]; then
    if [ "$sizetotal" -lt "$reftotal" ]; then
        echo "goal met: the total is below the reference total"
    else
        echo "goal missed: the total is not below the reference total"
    fi
else
    echo "goal not measured: not every program compiled"
fi

# The hand-written programs behind the measured reference counts, again.
for source in "$here"/asm/*.as; do
    [ -f "$source" ] || continue
    name=$(basename "$source" .as)
    if size=$(build "$source" "$work/asm-$name"); then
        printf 'asm/%-12s %10d %10s\n' "$name" "$size" "$(refsize "$name")"
    else
        printf 'asm/%-12s %10s   %s\n' "$name" failed "$(firstError "$work/asm-$name/log")"
    fi
done
exit 0
