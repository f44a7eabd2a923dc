#!/usr/bin/env bash
# Sets up, builds the installation tree and shows what is installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh" "$top/build" -DQV8_SANITIZE=OFF
root=$top/build/qv8/v2.50
echo "Installation: $root"
find "$root" -type f -perm -u+x | sort | while read -r prog; do
  echo "== ${prog#$root/}"
  "$prog" --ver 2>&1 || true
done

# The main job so far: a small C file through the preprocessor, and a HEX
# image filled, checksummed and written by the hex tool.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "h.h"\n#define TWICE(x) ((x) * 2)\nint v = TWICE(LIMIT);\n' > "$work/t.c"
printf '#define LIMIT 21\n' > "$work/h.h"
echo "== macrion t.c"
(cd "$work" && "$root/zep/bin/macrion" t.c t.i && cat t.i)
echo "== romforge -FILL=w1:0xFF@0:0xF -CK=0-F@10g1w1 -SIZE -Oout.hex"
(cd "$work" && "$root/zep/bin/romforge" -FILL=w1:0xFF@0:0xF -CK=0-F@10g1w1 -SIZE -Oout.hex && cat out.hex)
