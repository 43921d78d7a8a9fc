#!/usr/bin/env bash
# qltool user dialog on the SDL display under Xvfb: keys that xdotool types
# into the host window fill the dialog's edit and Enter presses its default
# button. Skips (exit 0 with a notice) where Xvfb or xdotool is missing.
set -uo pipefail
qltool=$1
qlrc="$(dirname "$qltool")/qlrc"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIPPED: Xvfb or xdotool not installed"
  exit 0
fi
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"; }
trap cleanup EXIT
cat > "$tmp/ask.qrc" <<'QRC'
ASK DIALOG 20, 20, 150, 50
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE
CAPTION "Ask"
BEGIN
  EDITTEXT 101, 6, 6, 100, 12, ES_AUTOHSCROLL
  DEFPUSHBUTTON "OK", IDOK, 110, 6, 34, 14
  PUSHBUTTON "Cancel", IDCANCEL, 110, 24, 34, 14
END
QRC
"$qlrc" --module T --depfile "$tmp/o.d" --image "$tmp/ask.img" -o "$tmp/o.cpp" "$tmp/ask.qrc" || exit 1
num=$((100 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
Xvfb ":$num" -screen 0 800x600x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$num"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
unset QUILLON_DISPLAY
SDL_VIDEODRIVER=x11 "$qltool" user dialog "$tmp/ask.img" --display sdl --timeout 15000 >"$tmp/out" 2>"$tmp/err" &
run=$!
pids+=($run)
wid=""
for _ in $(seq 100); do
  grep -q '^dialog "Ask" open' "$tmp/out" 2>/dev/null && wid=$(xdotool search --name "^Ask$" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "no window"; cat "$tmp/out" "$tmp/err"; exit 1; }
sleep 0.3
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool type --window "$wid" --delay 30 "abc"
sleep 0.2
xdotool key --window "$wid" Return
for _ in $(seq 100); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
grep -qx 'result 1' "$tmp/out" || { echo "not answered:"; cat "$tmp/out" "$tmp/err"; exit 1; }
grep -qx 'value 101 EDIT "abc"' "$tmp/out" || { echo "typing lost:"; cat "$tmp/out"; exit 1; }
echo ok
