#!/usr/bin/env bash
# qltool user demo on the headless display: the script's clicks and typing
# reach the pad at the right client coordinates and the snapshot is written.
set -euo pipefail
qltool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/input.txt" <<'SCRIPT'
# pointer to the pad, a click, a double click, then typing
move 100 100
wait 20
click 150 150
wait 20
dblclick 250 200
text "Hi!"
SCRIPT
out=$("$qltool" user demo --display headless --input "$tmp/input.txt" --snapshot "$tmp/shot.png")
read -r _ px py <<<"$(grep '^pad ' <<<"$out")"
grep -qx "click $((150 - px)) $((150 - py))" <<<"$out" || { echo "no click: $out"; exit 1; }
grep -qx "dblclick $((250 - px)) $((200 - py))" <<<"$out" || { echo "no double click: $out"; exit 1; }
[ "$(grep -c '^char ' <<<"$out")" -eq 3 ] || { echo "typing lost: $out"; exit 1; }
grep -qx "char 33" <<<"$out" || { echo "no '!': $out"; exit 1; }
[ "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "no PNG"; exit 1; }
# A bad script is refused with its line.
printf 'move 1\n' > "$tmp/bad.txt"
if "$qltool" user demo --display headless --input "$tmp/bad.txt" 2>"$tmp/err"; then echo "bad script taken"; exit 1; fi
grep -q "line 1" "$tmp/err"
echo ok
