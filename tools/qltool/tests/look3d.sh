#!/usr/bin/env bash
# qltool look3d on the headless display: a dialog compiled by qlrc runs with
# the 3-D look, takes its colours from CONTROL.INI, is answered from a script
# and leaves a picture; --plain and the no-hook flag keep the plain look.
set -euo pipefail
qltool=$1
qlrc="$(dirname "$qltool")/qlrc"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
cat > "$tmp/opts.qrc" <<'QRC'
OPTIONS DIALOG 20, 20, 220, 130
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
CAPTION "Options"
FONT 8, "MS Sans Serif"
BEGIN
  LTEXT "&Name:", -1, 8, 10, 30, 8
  EDITTEXT 101, 40, 8, 100, 12, ES_AUTOHSCROLL
  AUTOCHECKBOX "&Sound", 102, 8, 28, 60, 10
  GROUPBOX "Speed", 104, 80, 26, 60, 44
  AUTORADIOBUTTON "&Slow", 105, 86, 38, 40, 10, WS_GROUP | WS_TABSTOP
  AUTORADIOBUTTON "&Fast", 106, 86, 52, 40, 10
  CONTROL "", 107, "BUTTON", BS_OWNERDRAW, 8, 60, 40, 14
  COMBOBOX 108, 80, 76, 60, 50, CBS_SIMPLE
  DEFPUSHBUTTON "OK", IDOK, 160, 8, 50, 14
  PUSHBUTTON "Cancel", IDCANCEL, 160, 26, 50, 14
END
QRC
"$qlrc" --module T --depfile "$tmp/o.d" --image "$tmp/opts.img" -o "$tmp/o.cpp" "$tmp/opts.qrc"
section="Orvanta ZIV Dialog Look"
"$qltool" ini set CONTROL.INI "$section" DialogColorSource 1 >/dev/null
"$qltool" ini set CONTROL.INI "$section" DialogColorLower "0,128,128" >/dev/null
"$qltool" ini set CONTROL.INI "$section" DialogColorUpper "0 96 96" >/dev/null

printf 'text "Ada"\nkey TAB\nkey SPACE\nwait 50\nkey RETURN\n' > "$tmp/keys.txt"
out=$("$qltool" look3d "$tmp/opts.img" --name options --display headless --input "$tmp/keys.txt" --snapshot "$tmp/shot.png")
grep -qx 'dialog "Options" open' <<<"$out" || { echo "no open line: $out"; exit 1; }
grep -qx 'look dialog on' <<<"$out" || { echo "dialog without the look: $out"; exit 1; }
grep -qx 'look 101 EDIT on' <<<"$out" || { echo "edit without the look: $out"; exit 1; }
grep -qx 'look 105 BUTTON on' <<<"$out" || { echo "radio without the look: $out"; exit 1; }
grep -qx 'look 107 BUTTON off' <<<"$out" || { echo "owner-drawn button taken: $out"; exit 1; }
grep -qx 'look 108 COMBOBOX off' <<<"$out" || { echo "simple combo box taken: $out"; exit 1; }
grep -qx 'result 1' <<<"$out" || { echo "wrong result: $out"; exit 1; }
[ "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "no PNG"; exit 1; }

# Options choose the controls; --plain and the no-hook flag keep the plain look.
out=$("$qltool" look3d "$tmp/opts.img" --display headless --options 1)
grep -qx 'look 101 EDIT off' <<<"$out" || { echo "edit taken without its option: $out"; exit 1; }
grep -qx 'look 1 BUTTON on' <<<"$out" || { echo "button left out: $out"; exit 1; }
out=$("$qltool" look3d "$tmp/opts.img" --display headless --plain)
grep -qx 'look dialog off' <<<"$out" || { echo "plain run has the look: $out"; exit 1; }
out=$("$qltool" look3d "$tmp/opts.img" --display headless --flags 2)
grep -qx 'look dialog off' <<<"$out" || { echo "no-hook run has the look: $out"; exit 1; }
# The settings can turn the look off.
"$qltool" ini set CONTROL.INI "$section" DialogDrawZIV 0 >/dev/null
out=$("$qltool" look3d "$tmp/opts.img" --display headless)
grep -qx 'look dialog off' <<<"$out" || { echo "look not turned off: $out"; exit 1; }

if "$qltool" look3d "$tmp/opts.img" --display headless --flags x 2>/dev/null; then echo "bad flags taken"; exit 1; fi
printf '\x40\x00\x00\x80\x05' > "$tmp/cut.bin"
if "$qltool" look3d "$tmp/cut.bin" --display headless 2>"$tmp/err"; then echo "cut template taken"; exit 1; fi
grep -q 'does not hold a dialog template' "$tmp/err"
echo ok
