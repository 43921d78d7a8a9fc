#!/usr/bin/env bash
# qltool user demo on the SDL display under Xvfb, as a desktop user sees it:
# the host window's name is the main window's caption; resizing the host
# window gives the screen the new size and the maximised frame repaints to
# fill it; with [Display] Scale=2 a click at host (2x, 2y) reaches (x, y).
# Skips (exit 0 with a notice) where Xvfb, xdotool or ImageMagick is missing.
set -uo pipefail
qltool=$1
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null ||
  ! command -v convert >/dev/null; then
  echo "SKIPPED: Xvfb, xdotool or ImageMagick not installed"
  exit 0
fi
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$tmp/cfg"
mkdir -p "$XDG_CONFIG_HOME/quillon"
num=$((100 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
Xvfb ":$num" -screen 0 1600x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$num"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
unset QUILLON_DISPLAY

# Starts the demo with extra arguments; sets $demo and $wid (found by caption).
start() {
  local caption=$1
  shift
  SDL_VIDEODRIVER=x11 "$qltool" user demo --display sdl --caption "$caption" --timeout 20000 "$@" \
    >"$tmp/out" 2>"$tmp/err" &
  demo=$!
  pids+=($demo)
  wid=""
  for _ in $(seq 100); do
    grep -q '^pad ' "$tmp/out" 2>/dev/null && wid=$(xdotool search --name "^$caption\$" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "no window named '$caption'"; cat "$tmp/err"; exit 1; }
  sleep 0.3
}
rgb() { convert "$tmp/root.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }

# The title, and a resize.
start "Book of Days" --maximize
[ "$(xdotool getwindowname "$wid")" = "Book of Days" ] || { echo "window name: $(xdotool getwindowname "$wid")"; exit 1; }
xdotool windowsize "$wid" 720 540
for _ in $(seq 50); do grep -q '^size 720 ' "$tmp/out" && break; sleep 0.1; done
grep -q '^size 720 ' "$tmp/out" || { echo "the frame did not follow the new size:"; cat "$tmp/out"; exit 1; }
sleep 0.5
read -r wx wy <<<"$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
import -window root "$tmp/root.png" 2>/dev/null || { echo "SKIPPED: cannot read the X screen"; exit 0; }
# Past the old 640-pixel width the pad (white) is painted.
[ "$(rgb $((wx + 700)) $((wy + 300)))" = FFFFFF ] || { echo "not repainted at the new size: $(rgb $((wx + 700)) $((wy + 300)))"; exit 1; }
kill "$demo" 2>/dev/null
wait "$demo" 2>/dev/null

# Scale=2: host pixels are twice the screen's.
printf '[Display]\r\nScale=2\r\n' >"$XDG_CONFIG_HOME/quillon/QUILLON.INI"
start "Scaled demo" --clicks 1
read -r _ px py <<<"$(grep '^pad ' "$tmp/out")"
read -r ww wh <<<"$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')"
[ "$ww" = 1280 ] && [ "$wh" = 960 ] || { echo "scaled window is ${ww}x$wh"; exit 1; }
xdotool mousemove --window "$wid" $((2 * (px + 30))) $((2 * (py + 40)))
sleep 0.2
xdotool click 1
for _ in $(seq 100); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
grep -qx "click 30 40" "$tmp/out" || { echo "scaled click not seen:"; cat "$tmp/out" "$tmp/err"; exit 1; }
echo ok
