#!/usr/bin/env bash
# Code size report: each program here compiled for the 18F452 with the test
# front end's installation, and the program-memory bytes of its HEX file.
# With reference.txt ("name bytes" lines) beside it, the ratio to those sizes.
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

printf '%-16s %10s %10s %7s\n' program bytes reference ratio
total=0 compiled=0 failed=0 reftotal=0 sizetotal=0
for source in "$here"/*.c; do
    name=$(basename "$source" .c)
    dir=$work/$name
    mkdir -p "$dir"
    cp "$source" "$dir/"
    if (cd "$dir" && "$driver" --chip=18F452 "$name.c" >"$dir/log" 2>&1) && [ -f "$dir/$name.hex" ]; then
        size=$(hexbytes "$dir/$name.hex")
        total=$((total + size))
        compiled=$((compiled + 1))
        ref=$(refsize "$name")
        if [ -n "$ref" ] && [ "$ref" -gt 0 ]; then
            reftotal=$((reftotal + ref))
            sizetotal=$((sizetotal + size))
            printf '%-16s %10d %10d %7s\n' "$name" "$size" "$ref" "$(awk -v a="$size" -v b="$ref" 'BEGIN { printf "%.3f", a / b }')"
        else
            printf '%-16s %10d\n' "$name" "$size"
        fi
    else
        failed=$((failed + 1))
        stop=$(grep -m1 -E '^\([0-9]+\)|error' "$dir/log")
        printf '%-16s %10s   %s\n' "$name" "not compiled" "${stop:-}"
    fi
done
if [ "$reftotal" -gt 0 ]; then
    printf '%-16s %10d %10d %7s\n' total "$total" "$reftotal" "$(awk -v a="$sizetotal" -v b="$reftotal" 'BEGIN { printf "%.3f", a / b }')"
else
    printf '%-16s %10d\n' total "$total"
fi
echo "$compiled compiled, $failed not compiled"
