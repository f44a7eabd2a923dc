#!/bin/bash
# Times cgen-gen on a generated rule file of about 3,000 rules (300
# nonterminals, operator rules with inner patterns, chain-free), the size of
# a full ZEP18 rule set. Not run by the tests.
#
# Usage: bench/cgen_bench.sh [CGEN_GEN] [RUNS]
#   CGEN_GEN  the generator (default build/codegen/cgen-gen)
#   RUNS      timed runs (default 3); the best one is shown
set -euo pipefail

gen=$(realpath "${1:-build/codegen/cgen-gen}")
runs=${2:-3}
[ -x "$gen" ] || { echo "no generator at $gen" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/cgen-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work/big.rules" <<'PY'
import random, sys
random.seed(1)
preds = ["VOLATILE", "NONVOLATILE", "UNSIGNED", "SIGNED", "ISPTR", "COMMON_ID", "ISRAM", "ISFAR"]
binops = ["+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "=", "=+", "=-", "==", "!=", "<", ">="]
unops = ["~", "-U", "*U", "&U"]
nts = ["n%d" % i for i in range(300)]
out = ["nonterm stmt = 96, rewrite = 299", "nonterm " + ", ".join(nts),
       'rule stmt <- ID kind none',
       'rule rewrite <- *(n1, n2) if WORD value "( ___WNON (2 , L R ]"']
for i, n in enumerate(nts):
    out.append('rule %s <- ID if ISBYTE %s value "SN"' % (n, random.choice(preds)))
    if i + 1 < len(nts):
        out.append('rule stmt <- =(%s, %s) code "movf R,w" kind none' % (n, nts[i + 1]))
while len(out) < 3000:
    n, a, b = random.choice(nts), random.choice(nts), random.choice(nts)
    if random.random() < 0.2:
        out.append('rule %s <- %s(%s) if %s code "E1Lmovf L,w" value "XN" result class94 kind alloc'
                   % (n, random.choice(unops), a, random.choice(preds)))
    else:
        out.append('rule %s <- %s(%s, [<- %s if !ISCODE value "L" kind left]) if ISBYTE '
                   'code "movf R,w\\nONwf L,w" result wreg clobber wreg,status' % (n, random.choice(binops), a, b))
open(sys.argv[1], "w").write("\n".join(out) + "\n")
PY

best=
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$gen" "$work/big.rules" "$work" >/dev/null
  t=$(( ($(date +%s%N) - start) / 1000000 ))
  [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
done
"$gen" "$work/big.rules" "$work"
echo "cgen-gen: best of $runs runs: ${best} ms"
