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
