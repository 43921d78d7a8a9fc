#!/usr/bin/env bash
# The reader on the SDL display under Xvfb: its window shows the virtual
# screen with the book's page in the main window's client, the frame filling
# the host window, the page at the place the
# reader reports, while xdotool clicks and presses a page key in it; the
# book is left as it was. Skips (exit 0 with a notice) where Xvfb, xdotool
# or ImageMagick's import is missing.
set -uo pipefail
quillon=$1
qltool=$2
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null ||
  ! command -v convert >/dev/null; then
  echo "SKIPPED: Xvfb, xdotool or ImageMagick not installed"
  exit 0
fi
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$tmp/config"
num=$((100 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
Xvfb ":$num" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$num"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
unset QUILLON_DISPLAY
"$qltool" view new "$tmp/two.qln" 2 >/dev/null || { echo "cannot make the book"; exit 1; }
before=$(md5sum <"$tmp/two.qln")
SDL_VIDEODRIVER=x11 "$quillon" --display sdl "$tmp/two.qln" >"$tmp/out" 2>"$tmp/err" &
reader=$!
pids+=($reader)
wid=""
for _ in $(seq 100); do
  grep -q '^client ' "$tmp/out" 2>/dev/null && wid=$(xdotool search --name "Quillon" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "no window"; cat "$tmp/err"; exit 1; }
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
sleep 0.5
read -r wx wy <<<"$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
xdotool mousemove --window "$wid" $((cx + 50)) $((cy + 50)) click 1
sleep 0.2
xdotool key --window "$wid" Next
sleep 0.5
import -window root "$tmp/root.png" 2>/dev/null || { echo "SKIPPED: cannot read the X screen"; exit 0; }
rgb() { convert "$tmp/root.png" -format "%[hex:p{$1,$2}]" info: 2>/dev/null | cut -c1-6; }
# The page is white inside the client; the main frame fills the host window,
# so no grey of the virtual desktop shows near its far corner.
[ "$(rgb $((wx + cx + 50)) $((wy + cy + 50)))" = FFFFFF ] || { echo "page not shown: $(rgb $((wx + cx + 50)) $((wy + cy + 50)))"; exit 1; }
[ "$(rgb $((wx + 1000)) $((wy + 740)))" != C0C0C0 ] || { echo "the frame does not fill the window"; exit 1; }
kill "$reader" 2>/dev/null
wait "$reader" 2>/dev/null
[ "$(md5sum <"$tmp/two.qln")" = "$before" ] || { echo "the book changed"; exit 1; }
echo ok
