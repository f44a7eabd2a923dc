#!/bin/bash
# Times aszep18 (without -O) on generated sources of about one, two and
# four million lines -- every instruction class, labels, temporary labels,
# data and macro calls -- with its peak memory, which should grow in line
# with the input; and the same lines through INCLUDE files. Then the same
# code in function-sized psects, plain and with -O: the optimised run should
# reach at least a quarter of the plain speed. Not run by the tests.
#
# Usage: [RUNS=n] bench/aszep18_bench.sh [ZEPBIN] [MILLIONS...]
#   RUNS      runs of each measurement (default 5)
#   ZEPBIN    the directory of the installed programs (default build/qv8/v2.50/zep/bin)
#   MILLIONS  sizes in millions of lines (default 1 2 4)
set -euo pipefail

bin=$(realpath "${1:-build/qv8/v2.50/zep/bin}")
shift || true
sizes=("${@:-1 2 4}")
[ -x "$bin/aszep18" ] || { echo "no aszep18 in $bin" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time" >&2; exit 2; }
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/as-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat > "$work/gen.py" <<'PY'
import sys
path, millions = sys.argv[1], int(sys.argv[2])
every = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
block = '''{label}	movlw	{k}
	movwf	0x20,b
	addwf	0x21,w,c
	bsf	0x22,3,b
	btfsc	0xFD8,2,c
	decfsz	0x23,f,b
	bra	l{n}
	bz	1f
	call	l{n}
	lfsr	1,0x{k:03X}
	movff	0x123,0x{k:03X}
1:	rcall	l{n}
	goto	l{n}
	retlw	high(l{n}+{k})
	twice	0x24
	db	{k},2,3
'''
lines = block.count('\n')
with open(path, 'w') as f:
    f.write('\tpsect\ttext\ntwice\tmacro\treg\n\tincf\treg,f,b\n\tincf\treg,f,b\n\tendm\n')
    for n in range(millions * 1000000 // lines):
        if n % every == 0 and n:
            f.write('\tpsect\ttext%d\n' % (n // every))
        # a named label every eight blocks keeps the symbols within the table
        f.write(block.format(n=n - n % 8, k=n % 250, label='l%d:' % n if n % 8 == 0 else '2:'))
PY

# Runs aszep18 $runs times with the options on the source; prints lines
# ($count of them when set, for a source that includes the others),
# the median, lowest and highest speed in lines per second of processor
# time (user and system: on a shared machine the wall clock says little)
# and the peak memory, and leaves the median speed in $speed.
run() {
    local src=$1 obj=$2
    shift 2
    local lines
    lines=${count:-$(wc -l < "$src")}
    : > "$work/times"
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%M %U %S" -a -o "$work/times" "$bin/aszep18" -mcpu=18f452 "$@" "-O$obj" "$src" || true
    done
    python3 - "$lines" "$work/times" "${label:-}" "$work/speed" <<'PY'
import statistics, sys
lines, label = int(sys.argv[1]), sys.argv[3]
runs = [l.split() for l in open(sys.argv[2]) if l[:1].isdigit()]
speeds = sorted(lines / max(float(u) + float(s), 1e-3) for _, u, s in runs)
peak = max(int(kb) for kb, _, _ in runs)
if any('non-zero status' in l for l in open(sys.argv[2])):
    label = label + '(aszep18 failed: no figures) '
med = statistics.median(speeds)
print('%s%d lines: %.0f lines/s of CPU time (median of %d; lowest %.0f, highest %.0f), peak %d KB'
      % (label, lines, med, len(speeds), speeds[0], speeds[-1], peak))
open(sys.argv[4], 'w').write('%f\n' % med)
PY
    speed=$(cat "$work/speed")
}

for m in ${sizes[@]}; do
    python3 "$work/gen.py" "$work/big$m.as" "$m"
    label="" run "$work/big$m.as" "$work/big$m.obj"
    # the same lines read through INCLUDE files of 10,000 lines each, one
    # level below a file of INCLUDE lines: the include path costs no more
    rm -rf "$work/parts$m" && mkdir "$work/parts$m"
    split -l 10000 -a 4 --additional-suffix=.as "$work/big$m.as" "$work/parts$m/p"
    for p in "$work/parts$m"/p*.as; do printf '\tinclude\t"%s"\n' "$p"; done > "$work/inc$m.as"
    count=$(wc -l < "$work/big$m.as") label="includes:     " run "$work/inc$m.as" "$work/inc$m.obj"
    # function-sized psects, plain and optimised: eight blocks each, or as
    # many more as keep the psect names (with the labels) within the
    # symbol table
    every=$(( m * 1000000 / 16 / 16000 ))
    [ "$every" -ge 8 ] || every=8
    python3 "$work/gen.py" "$work/fn$m.as" "$m" "$every"
    label="psects, plain: " run "$work/fn$m.as" "$work/fn$m.obj"
    plain=$speed
    label="psects, -O:    " run "$work/fn$m.as" "$work/fn$m.obj" -O
    python3 -c "import sys; r = float(sys.argv[2]) / float(sys.argv[1]); print('-O runs at %.2f of the plain speed (target: at least 0.25)' % r)" "$plain" "$speed"
done
