#!/usr/bin/env bash
# A picture in a field's text, in the reader on the headless display: a
# bitmap imported into the book and put into the field's text with qltool
# is saved as a picture run, and the reader draws it in the field's line,
# standing on the baseline at the text's left, the line as high as the
# picture. Needs `qltool book build`; without it the test is skipped.
. "$(dirname "$0")/shell_setup.sh"

# At 15 page units a pixel the field spans (32,32)-(400,192); the picture is
# 20 by 40 pixels of pure green.
cat >"$tmp/b.json" <<'JSON'
{ "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [ { "name": "One", "background": "Plain", "objects": [
     { "type": "Field", "name": "Body", "bounds": "480,480,6000,2880", "rgbfill": "255,255,255", "text": "after" } ] } ] }
JSON
python3 - "$tmp/green.bmp" <<'PY'
import struct, sys
w, h = 20, 40
row = bytes([0, 255, 0]) * w + bytes((4 - w * 3 % 4) % 4)
pixels = row * h
head = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(sys.argv[1], 'wb').write(b'BM' + struct.pack('<IHHI', 14 + len(head) + len(pixels), 0, 0, 54) + head + pixels)
PY
"$qltool" book build "$tmp/b.json" "$tmp/b.qln" >/dev/null || fail "book build"
"$qltool" rsrc import "$tmp/b.qln" bitmap "$tmp/green.bmp" >/dev/null 2>"$tmp/err" || fail "import: $(cat "$tmp/err")"
number=$("$qltool" rsrc list "$tmp/b.qln" | awk '$1 == "bitmap" || $1 == "1" { print $2; exit }')
[ -n "$number" ] || fail "no bitmap listed: $("$qltool" rsrc list "$tmp/b.qln")"
"$qltool" field picture "$tmp/b.qln" 0 "$number" "$tmp/p.qln" 2>"$tmp/err" || fail "field picture: $(cat "$tmp/err")"
runs=$("$qltool" field runs "$tmp/p.qln") || fail "runs"
grep -q "^field 1 page [0-9]* text \"$(printf '\001')after\"\$" <<<"$runs" || fail "the placeholder is not first: $runs"
grep -q "^  run 0 .* picture $number\$" <<<"$runs" || fail "the picture run is not at 0: $runs"
grep -q '^  run 1 ' <<<"$runs" || fail "the text after the picture has no run of its own: $runs"

"$quillon" --display headless --snapshot "$tmp/p.png" "$tmp/p.qln" >"$tmp/out" 2>"$tmp/err" || fail "run: $(cat "$tmp/err")"
grep -q '^messagebox' "$tmp/err" && fail "a message box came up: $(grep -A1 '^messagebox' "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"
for at in "36 40" "50 70" "36 71"; do
  read -r x y <<<"$at"
  [ "$(pixel "$tmp/p.png" $((cx + x)) $((cy + y)))" = 00FF00 ] || fail "no picture at ($x,$y)"
done
[ "$(pixel "$tmp/p.png" $((cx + 60)) $((cy + 40)))" != 00FF00 ] || fail "green right of the picture"
[ "$(pixel "$tmp/p.png" $((cx + 40)) $((cy + 80)))" != 00FF00 ] || fail "green below the line's baseline"
echo PASS
