#!/usr/bin/env bash
# qltool dlg on the headless display: a script dialog with an edit, a list
# and a button, answered from the input script, reports its events and
# gives the result list; a bad definition gives the library's error; a
# script answer of 0 keeps OK from ending the dialog.
set -euo pipefail
qltool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '0x80C00080,3,10,10,200,100,,,Card,8,Helv,\n5,5,80,12,102,0x50810080,0x81,,,,\n5,20,80,40,104,0x50810001,0x83,,,,\n5,70,40,14,1,0x50010000,0x80,OK,,\n' > "$tmp/def.txt"
printf 'name,E102,Ann\npick,L104,a\\n&b\\nc\nok,B1,\n' > "$tmp/values.txt"
printf 'wait 10\nsettext 102 "Bea"\nselect 104 "c"\npress OK\n' > "$tmp/in.txt"
out=$("$qltool" dlg run "$tmp/def.txt" "$tmp/values.txt" --input "$tmp/in.txt" --object 'card "x"')
grep -qE '^event QLNDialogInit\([0-9]+, [0-9]+\) of card "x"$' <<<"$out" || { echo "no init: $out"; exit 1; }
grep -qE '^event QLNDialogCommand\([0-9]+, 1, [0-9]+, 0, "ok"\) of card "x"$' <<<"$out" || { echo "no OK: $out"; exit 1; }
grep -qE '^event QLNDialogDestroy\([0-9]+\) of card "x"$' <<<"$out" || { echo "no destroy: $out"; exit 1; }
grep -qx 'value name "Bea"' <<<"$out" || { echo "wrong edit: $out"; exit 1; }
grep -qx 'value pick "c,3,"' <<<"$out" || { echo "wrong list: $out"; exit 1; }
grep -qx 'value ok "TRUE,"' <<<"$out" || { echo "wrong button: $out"; exit 1; }
printf 'oops,1,2\n' > "$tmp/bad.txt"
out=$("$qltool" dlg run "$tmp/bad.txt" "$tmp/values.txt")
grep -qx 'result -10' <<<"$out" || { echo "bad definition taken: $out"; exit 1; }
out=$("$qltool" dlg run "$tmp/def.txt" "$tmp/values.txt" --input "$tmp/in.txt" --answer 0)
grep -qx 'result -1' <<<"$out" || { echo "answer 0 ignored: $out"; exit 1; }
echo ok
