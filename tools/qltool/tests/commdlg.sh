#!/usr/bin/env bash
# qltool commdlg on the headless display: an Open dialog answered from the
# script returns the file in DOS form and logs its controls; a Save As
# dialog's overwrite prompt is answered too; a colour typed comes back.
set -euo pipefail
qltool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/cfg" XDG_CACHE_HOME="$tmp/home/cache"
mkdir -p "$HOME/docs" "$XDG_CONFIG_HOME/quillon"
printf '[Drives]\nC=%s\n' "$HOME" > "$XDG_CONFIG_HOME/quillon/QUILLON.INI"
printf 'x' > "$HOME/docs/Report.txt"
printf 'settext 1152 "report.txt"\npress OK\n' > "$tmp/open.txt"
out=$("$qltool" commdlg open --input "$tmp/open.txt" --dir 'C:\docs' --filter 'Text|*.txt|' --flags 0x1000)
grep -qx 'result 1 error 0x0000' <<<"$out" || { echo "open failed: $out"; exit 1; }
grep -qx 'file C:\\docs\\Report.txt' <<<"$out" || { echo "wrong file: $out"; exit 1; }
grep -q '^log dialog "Open" open' <<<"$out" || { echo "not logged: $out"; exit 1; }
grep -q '^log   control 1152 EDIT' <<<"$out" || { echo "controls not logged: $out"; exit 1; }
printf 'settext 1152 "report.txt"\npress OK\npress Yes\n' > "$tmp/save.txt"
out=$("$qltool" commdlg save --input "$tmp/save.txt" --dir 'C:\docs' --flags 2)
grep -q '^log messagebox "Save As" ".*already exists' <<<"$out" || { echo "no prompt: $out"; exit 1; }
grep -qx 'file C:\\docs\\Report.txt' <<<"$out" || { echo "save failed: $out"; exit 1; }
printf 'settext 706 "255"\nsettext 707 "128"\nsettext 708 "0"\npress OK\n' > "$tmp/color.txt"
out=$("$qltool" commdlg color --input "$tmp/color.txt" --flags 2)
grep -qx 'color 0x0080FF' <<<"$out" || { echo "wrong colour: $out"; exit 1; }
# No script: the dialog is cancelled instead of waiting.
out=$("$qltool" commdlg print)
grep -qx 'result 0 error 0x0000' <<<"$out" || { echo "print not cancelled: $out"; exit 1; }
grep -q 'unanswered' <<<"$out" || { echo "not logged as unanswered: $out"; exit 1; }
echo ok
