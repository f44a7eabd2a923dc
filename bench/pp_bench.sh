#!/bin/bash
# Times tavro merging a million-line listing, and macrion against the host's
# "cpp -P" on a generated C file of about 3.5 MB (macro calls, conditionals,
# definitions), with each program's peak memory. Not run by the tests.
#
# Usage: bench/pp_bench.sh [ZEPBIN] [RUNS]
#   ZEPBIN  the directory of the installed programs (default build/qv8/v2.50/zep/bin)
#   RUNS    timed runs of each command (default 3); the best one is shown
set -euo pipefail

bin=$(realpath "${1:-build/qv8/v2.50/zep/bin}")
runs=${2:-3}
[ -x "$bin/macrion" ] && [ -x "$bin/tavro" ] || { echo "no programs in $bin" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pp-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
n = 1000000
with open(w + '/big.i', 'w') as f:
    f.write('\n# 1 "big.c"\n')
    for i in range(n):
        f.write('int x%d = %d;\n' % (i, i))
with open(w + '/big.p1', 'w') as f:
    f.write('hdr\n')
    for i in range(1, n + 1):
        f.write('"%d big.c\nop %d\n' % (i, i))
with open(w + '/gen.c', 'w') as f:
    f.write('#define CAT(a, b) a ## b\n#define STR(s) #s\n#define MAX(a, b) ((a) > (b) ? (a) : (b))\n')
    f.write('#define SQ(x) ((x) * (x))\n#define LEVEL 3\n')
    i = 0
    while f.tell() < 3500000:
        f.write('#define V%d (%d + LEVEL)\n' % (i, i))
        f.write('#if V%d %% 3 == 0 && defined(LEVEL)\n' % i)
        f.write('int CAT(a, %d) = MAX(SQ(V%d), %d);\n' % (i, i, i * 7))
        f.write('#elif LEVEL > 2\nconst char *s%d = STR(V%d CAT(b, %d));\n' % (i, i, i))
        f.write('#else\nlong l%d;\n#endif\n' % i)
        f.write('/* a comment %d */ int y%d = SQ(MAX(%d, V%d)) + CAT(c, %d)[0];\n' % (i, i, i, i, i))
        i += 1
PY

# best of the runs: seconds and peak kilobytes
measure() {
    local best="" mem=""
    for ((r = 0; r < runs; r++)); do
        /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1 || true
        read -r s k <"$work/t"
        if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; mem=$k; fi
    done
    echo "$best s, $((mem / 1024)) MB"
}

echo "input: $(wc -l <"$work/big.i") lines for tavro; $(du -k "$work/gen.c" | cut -f1) KB of C for macrion"
echo "tavro merge, 1,000,000 lines:  $(measure "$bin/tavro" "$work/big.i" "$work/big.p1" "-o$work/big.lst")"
echo "macrion:                        $(measure "$bin/macrion" "$work/gen.c" "$work/gen.i")"
if command -v cpp >/dev/null; then
    echo "cpp -P:                         $(measure cpp -P "$work/gen.c" -o "$work/gen.cpp.i")"
fi
