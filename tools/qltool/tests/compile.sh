#!/bin/bash
# qltool compile: the handler block of a script, its index, debug table and code.
set -u
Q=$1
fail=0
out=$("$Q" compile -e $'to handle ButtonUp\n  beep 1\nend\n' 2>&1)
echo "$out" | grep -q "event mask 0x00000020" || { echo "FAIL: compile mask: $out"; fail=1; }
echo "$out" | grep -q "hash 0x89FB  offset     0  kind 0  ButtonUp" || { echo "FAIL: compile index: $out"; fail=1; }
echo "$out" | grep -q "statement  pc 0003  text 21+6" || { echo "FAIL: compile debug table: $out"; fail=1; }
echo "$out" | grep -qE "^  0003  4A 01 +PUSHNB 1$" || { echo "FAIL: compile code: $out"; fail=1; }
echo "$out" | grep -qE "CALLBIP 19$" || { echo "FAIL: compile call: $out"; fail=1; }
out=$("$Q" compile --expr -e '1 +' 2>&1) && { echo "FAIL: a syntax error compiled"; fail=1; }
[ "$out" = "error 1 (status 1) at offset 3, length 0: Erreur de syntaxe." ] || { echo "FAIL: compile error: $out"; fail=1; }
f=$(mktemp)
"$Q" compile --command --raw "$f" -e 'x = 1' >/dev/null || { echo "FAIL: compile --raw"; fail=1; }
[ "$(head -c 2 "$f" | od -An -tx1 | tr -d ' ')" = "2102" ] || { echo "FAIL: raw block format word"; fail=1; }
rm -f "$f"
exit $fail
