#!/usr/bin/env bash
# qltool user demo on the SDL display under Xvfb: a click that xdotool makes
# on the host window arrives at the right client coordinates of the pad.
# Skips (exit 0 with a notice) where Xvfb or xdotool is missing.
set -uo pipefail
qltool=$1
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIPPED: Xvfb or xdotool not installed"
  exit 0
fi
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"; }
trap cleanup EXIT
num=$((100 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
Xvfb ":$num" -screen 0 800x600x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$num"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
unset QUILLON_DISPLAY
SDL_VIDEODRIVER=x11 "$qltool" user demo --display sdl --clicks 1 --timeout 15000 >"$tmp/out" 2>"$tmp/err" &
demo=$!
pids+=($demo)
wid=""
for _ in $(seq 100); do
  grep -q '^pad ' "$tmp/out" 2>/dev/null && wid=$(xdotool search --name "Quillon" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "no window"; cat "$tmp/err"; exit 1; }
read -r _ px py <<<"$(grep '^pad ' "$tmp/out")"
sleep 0.3
xdotool mousemove --window "$wid" $((px + 30)) $((py + 40))
sleep 0.2
xdotool click 1
for _ in $(seq 100); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
grep -qx "click 30 40" "$tmp/out" || { echo "click not seen:"; cat "$tmp/out" "$tmp/err"; exit 1; }
echo ok
