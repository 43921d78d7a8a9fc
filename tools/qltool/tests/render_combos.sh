#!/usr/bin/env bash
# Combo boxes built from a description and drawn by qltool render page:
# pixel facts of the closed boxes (96 pixels per inch: one pixel for 15 page
# units) - the frame, the text area in the fill colour, the drop button's
# 3-D face and arrow, the text, a disabled box's grey text.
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
    { "type": "ComboBox", "name": "Edit", "bounds": "720,720,3720,1080", "rgbfill": "255,255,0",
      "dropdownitems": "Apple\nPear", "selecteditem": 1 },
    { "type": "ComboBox", "name": "List", "bounds": "720,1800,3720,2160", "rgbfill": "0,255,255",
      "editable": false, "dropdownitems": "One\nTwo", "selecteditem": 2 },
    { "type": "ComboBox", "name": "Off", "bounds": "720,2880,3720,3240", "enabled": false, "text": "Grey" }
  ] } ] }
JSON
"$q" book build "$tmp/page.json" "$tmp/page.qln" || { echo "FAIL: the description does not build"; exit 1; }
"$q" render page "$tmp/page.qln" 1 "$tmp/page.png" >/dev/null || { echo "FAIL: the page does not draw"; exit 1; }
# The facts: what, where (pixels), the colour (RRGGBB). The boxes are
# (48,48)-(248,72), (48,120)-(248,144) and (48,192)-(248,216); the drop
# button is the right 17 pixels of each.
facts=(
  "an editable box's frame, left edge|48,60|000000"
  "its text area has its fill|150,60|FFFF00"
  "the drop button's face|234,52|C0C0C0"
  "the arrow's wide top row|236,58|000000"
  "the arrow's tip|239,61|000000"
  "below the arrow's tip|239,63|C0C0C0"
  "the text \"Apple\" is drawn (the top of its A)|55,55|000000"
  "a box that is not editable has its fill|150,130|00FFFF"
  "its text \"Two\"|51,127|000000"
  "a disabled box's text is grey|54,199|808080"
  "nothing hangs below a closed box|100,80|FFFFFF"
)
points=()
for f in "${facts[@]}"; do IFS='|' read -r _ at _ <<<"$f"; points+=("$at"); done
mapfile -t got < <(python3 "$(dirname "$0")/png_pixels.py" "$tmp/page.png" "${points[@]}")
for i in "${!facts[@]}"; do
  IFS='|' read -r what at want <<<"${facts[$i]}"
  [ "${got[$i]:-}" = "$want" ] || { echo "FAIL: $what at $at: ${got[$i]:-nothing}, want $want"; fail=1; }
done
exit $fail
