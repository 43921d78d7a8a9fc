#!/usr/bin/env bash
# A page built from a description and drawn by qltool render page: pixel
# facts of fills, strokes, an ellipse's corner, a transparent object over
# another, a hidden object and a moved group (96 pixels per inch: one pixel
# for 15 page units).
set -euo pipefail
q=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/cfg XDG_CACHE_HOME=$tmp/cache
fail=0
cat > "$tmp/page.json" <<'JSON'
{ "size": "9600,7200",
  "backgrounds": [ { "name": "B", "rgbfill": "255,255,255", "pattern": 254 } ],
  "pages": [ { "name": "P", "objects": [
    { "type": "Rectangle", "name": "Box", "bounds": "720,720,2880,2160",
      "rgbfill": "255,0,0", "rgbstroke": "0,0,255", "pattern": 254, "linestyle": 4 },
    { "type": "Ellipse", "name": "Oval", "bounds": "3600,720,5040,2160",
      "rgbfill": "0,255,0", "rgbstroke": "0,0,0", "pattern": 254, "linestyle": 4 },
    { "type": "Rectangle", "name": "Under", "bounds": "720,3000,2880,4500", "rgbfill": "255,0,0", "pattern": 254 },
    { "type": "Rectangle", "name": "Glass", "bounds": "1500,3000,4000,4500",
      "rgbfill": "255,255,0", "pattern": 254, "linestyle": 1, "transparent": true },
    { "type": "Rectangle", "name": "Ghost", "bounds": "6000,720,7500,2160",
      "rgbfill": "0,0,0", "pattern": 254, "visible": false },
    { "type": "Group", "name": "Pair", "position": "6000,3000", "objects": [
        { "type": "Rectangle", "bounds": "0,0,600,600", "rgbfill": "255,255,0", "pattern": 254 },
        { "type": "Rectangle", "bounds": "900,0,1500,600", "rgbfill": "0,255,255", "pattern": 254 } ] }
  ] } ] }
JSON
"$q" book build "$tmp/page.json" "$tmp/page.qln" || { echo "FAIL: the description does not build"; exit 1; }
"$q" render page "$tmp/page.qln" 1 "$tmp/page.png" >/dev/null || { echo "FAIL: the page does not draw"; exit 1; }
# The facts: what, where (pixels), the colour (RRGGBB).
facts=(
  "a filled rectangle's centre has its fill|120,96|FF0000"
  "its edge has its stroke|48,96|0000FF"
  "an ellipse's centre has its fill|288,96|00FF00"
  "an ellipse's bounding-box corner shows what lies under it|241,49|FFFFFF"
  "a transparent object lets the lower one through|150,260|FF0000"
  "a transparent object over the background|230,260|FFFF00"
  "a hidden object draws nothing|450,96|FFFFFF"
  "a moved group moves its members|410,210|FFFF00"
  "... every one of them|470,210|00FFFF"
  "where the group's members stood|10,10|FFFFFF"
)
points=()
for f in "${facts[@]}"; do IFS='|' read -r _ at _ <<<"$f"; points+=("$at"); done
mapfile -t got < <(python3 "$(dirname "$0")/png_pixels.py" "$tmp/page.png" "${points[@]}")
for i in "${!facts[@]}"; do
  IFS='|' read -r what at want <<<"${facts[$i]}"
  [ "${got[$i]:-}" = "$want" ] || { echo "FAIL: $what at $at: ${got[$i]:-nothing}, want $want"; fail=1; }
done
exit $fail
