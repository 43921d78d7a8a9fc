#!/usr/bin/env bash
# qltool user dialog on the headless display: a dialog compiled by qlrc is
# answered from a script (typing, mnemonics, a script answer), prints its log,
# result and control values, and leaves a picture; unanswered dialogs end.
set -euo pipefail
qltool=$1
qlrc="$(dirname "$qltool")/qlrc"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/find.qrc" <<'QRC'
FIND DIALOG 20, 20, 180, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Find"
FONT 8, "MS Sans Serif"
BEGIN
  LTEXT "Fi&nd what:", -1, 6, 8, 40, 8
  EDITTEXT 101, 48, 6, 80, 12, ES_AUTOHSCROLL
  AUTOCHECKBOX "Match &case", 102, 6, 26, 70, 10
  GROUPBOX "Direction", 103, 80, 22, 60, 34
  AUTORADIOBUTTON "&Up", 104, 86, 32, 40, 10, WS_GROUP | WS_TABSTOP
  AUTORADIOBUTTON "&Down", 105, 86, 43, 40, 10
  DEFPUSHBUTTON "Find &Next", IDOK, 140, 6, 36, 14
  PUSHBUTTON "Cancel", IDCANCEL, 140, 24, 36, 14
  PUSHBUTTON "&Help", 9, 140, 42, 36, 14
END
QRC
"$qlrc" --module T --depfile "$tmp/o.d" --image "$tmp/find.img" -o "$tmp/o.cpp" "$tmp/find.qrc"

printf 'text "needle"\nkeydown ALT\nkey C\nkey D\nkeyup ALT\nwait 50\nkey RETURN\n' > "$tmp/keys.txt"
out=$("$qltool" user dialog "$tmp/find.img" --name find --display headless --input "$tmp/keys.txt" --snapshot "$tmp/shot.png")
grep -qx 'dialog "Find" open' <<<"$out" || { echo "no open line: $out"; exit 1; }
grep -qx 'result 1' <<<"$out" || { echo "wrong result: $out"; exit 1; }
grep -qx 'value 101 EDIT "needle"' <<<"$out" || { echo "edit lost: $out"; exit 1; }
grep -qx 'value 102 BUTTON 1' <<<"$out" || { echo "check box lost: $out"; exit 1; }
grep -qx 'value 105 BUTTON 1' <<<"$out" || { echo "radio lost: $out"; exit 1; }
grep -qx 'value 104 BUTTON 0' <<<"$out" || { echo "radio group: $out"; exit 1; }
[ "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "no PNG"; exit 1; }

# Script answers by text and by id; a push button other than OK ends it with its id.
printf 'settext 101 "Zoë"\npress "&Help"\n' > "$tmp/answer.txt"
out=$("$qltool" user dialog "$tmp/find.img" --display headless --input "$tmp/answer.txt")
grep -qx 'answer settext "101" "Zoë"' <<<"$out" || { echo "no answer line: $out"; exit 1; }
grep -qx 'result 9' <<<"$out" || { echo "wrong result: $out"; exit 1; }
grep -qx 'value 101 EDIT "Zoë"' <<<"$out" || { echo "text lost: $out"; exit 1; }

# Nobody answers: the dialog ends as Escape would end it.
out=$("$qltool" user dialog "$tmp/find.img" --display headless)
grep -qx 'dialog "Find" unanswered' <<<"$out" || { echo "not unanswered: $out"; exit 1; }
grep -qx 'result 2' <<<"$out" || { echo "wrong result: $out"; exit 1; }

# Bad templates and missing dialogs are refused.
printf '\x40\x00\x00\x80\x05' > "$tmp/cut.bin"
if "$qltool" user dialog "$tmp/cut.bin" --display headless 2>"$tmp/err"; then echo "cut template taken"; exit 1; fi
grep -q 'does not hold a dialog template' "$tmp/err"
if "$qltool" user dialog "$tmp/find.img" --name NOPE --display headless 2>"$tmp/err"; then echo "missing dialog taken"; exit 1; fi
grep -q 'no dialog NOPE' "$tmp/err"
echo ok
