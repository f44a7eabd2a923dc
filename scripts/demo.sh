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

# The main job so far: a small C file through the preprocessor, an assembly
# program assembled, linked and turned into HEX (by hand and through the
# driver), and a HEX image filled, checksummed and written by the hex tool.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "h.h"\n#define TWICE(x) ((x) * 2)\nint v = TWICE(LIMIT);\n' > "$work/t.c"
printf '#define LIMIT 21\n' > "$work/h.h"
echo "== macrion t.c"
(cd "$work" && "$root/zep/bin/macrion" t.c t.i && cat t.i)
echo "== romforge -FILL=w1:0xFF@0:0xF -CK=0-F@10g1w1 -SIZE -Oout.hex"
(cd "$work" && "$root/zep/bin/romforge" -FILL=w1:0xFF@0:0xF -CK=0-F@10g1w1 -SIZE -Oout.hex && cat out.hex)
printf 'count\tequ 0x20\nstart:\tmovlw 10\n\tmovwf count,c\nloop:\tdecfsz count,f,c\n\tbra loop\n\tbra start\n' > "$work/p.as"
echo "== aszep18 -18f452 p.as; bindle -Olinked.obj p.obj; romforge linked.obj -Op.hex"
(cd "$work" && "$root/zep/bin/aszep18" -18f452 p.as && "$root/zep/bin/bindle" -Olinked.obj p.obj \
  && "$root/zep/bin/romforge" linked.obj -Op.hex && cat p.hex)
# The driver's way: start-up code, both links, HEX and ELF, with the
# memory summary of the map.
cat > "$work/m.as" <<'EOF'
	FNCONF	rbss,??,?
	psect	text,class=CODE,delta=1,reloc=2
	global	_main
	global	start_initialization
	global	__S1
__S1	equ	0x100
start_initialization:
_main:
	movlw	10
	goto	_main
	psect	param0,class=BANK0,space=1,noexec
EOF
echo "== zepc18 --chip=18F452 --summary=mem m.as"
(cd "$work" && "$root/zep/bin/zepc18" --chip=18F452 --summary=mem m.as && cat m.hex && ls m.elf)
# C to HEX through the installation built with the test-only C front end
# (libclang), as far as the code generator's rules go.
cfe=$top/build/cfe/qv8/v2.50
if [ -x "$cfe/zep/bin/p1" ]; then
  cat > "$work/sum.c" <<'EOF'
/* The sum of 1 to 10, kept in a global. */
unsigned int total;
unsigned int i;

int main(void)
{
    total = 0;
    for (i = 1; i <= 10; i++)
        total += i;
    return 0;
}
EOF
  echo "== zepc18 --chip=18F452 sum.c (test-only C front end)"
  (cd "$work" && "$cfe/zep/bin/zepc18" --chip=18F452 sum.c && cat sum.hex)
fi
