#!/usr/bin/env bash
# A script's put into a word of a field, in the reader on the headless
# display: clicking the button runs `put "Hello" into word 2 of field
# "Title"`; the first line of the field shows the new word, and the lines
# below it do not change. Needs `qltool book build`; without it the test
# is skipped.
. "$(dirname "$0")/shell_setup.sh"

# At 15 page units a pixel: the field at (32,32)-(400,160), three lines 16
# pixels apart from its top; the button at (32,200)-(160,232).
cat >"$tmp/p.json" <<'JSON'
{
  "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [ { "name": "One", "background": "Plain", "objects": [
    { "type": "Field", "name": "Title", "bounds": "480,480,6000,2400", "rgbfill": "255,255,255",
      "text": "One two three\r\nFour five six\r\nSeven eight nine" },
    { "type": "Button", "name": "Go", "bounds": "480,3000,2400,3480", "caption": "Go",
      "script": "to handle buttonClick\n  put \"Hello\" into word 2 of field \"Title\"\nend" } ] } ]
}
JSON
"$qltool" book build "$tmp/p.json" "$tmp/p.qln" >/dev/null || fail "book build"

"$quillon" --display headless --snapshot "$tmp/before.png" "$tmp/p.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"
printf '%s\n' "wait 200" "click $((cx + 96)) $((cy + 216))" "wait 300" >"$tmp/in.txt"
"$quillon" --display headless --input "$tmp/in.txt" --snapshot "$tmp/after.png" "$tmp/p.qln" >/dev/null 2>"$tmp/err" ||
  fail "click run: $(cat "$tmp/err")"

# differ x0 y0 x1 y1: how many pixels of the rectangle differ between the pictures.
differ() { python3 "$(dirname "$0")/../../tools/qltool/tests/png_pixels.py" "$tmp/after.png" --differ \
  "$((cx + $1)),$((cy + $2)),$((cx + $3)),$((cy + $4))" "$tmp/before.png" 0; }
[ "$(differ 34 33 398 48)" -gt 20 ] || fail "the first line does not show the new word"
[ "$(differ 34 50 398 158)" -eq 0 ] || fail "the lines below the changed one changed"
echo "ok"
