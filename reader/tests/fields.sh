#!/usr/bin/env bash
# Fields in the reader on the headless display: a click on a hotword runs
# the hotword's script (and a click beside it does not); a press on the
# lower arrow of a scrolling field shows it one line further on (held, it
# repeats); the wheel
# turned over a field with locked text scrolls it three lines a notch; the
# thumb dragged to the bottom shows the last line. Needs
# `qltool book build`; without it the test is skipped.
. "$(dirname "$0")/shell_setup.sh"

# At 15 page units a pixel. Page one: the field "Note" at (32,32)-(320,96)
# whose hotword "here" lies about x 128-150 on its first line; the field
# "Out" at (32,160)-(320,192). Page two: two scrolling fields of 40 lines,
# (32,32)-(320,160) editable and (32,176)-(320,304) activated, their bars
# at the right (lower arrows about y 150 and 294 at x 315), lines 16 pixels
# high from the text's top one pixel in.
lines=$(python3 -c 'print("\\r\\n".join("Line %d of the list" % i for i in range(1, 41)))')
cat >"$tmp/f.json" <<JSON
{
  "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [
    { "name": "One", "background": "Plain",
      "objects": [
        { "type": "Field", "name": "Note", "bounds": "480,480,4800,1440", "activated": true,
          "rgbfill": "255,255,255", "text": "Click the word here please",
          "hotwords": [ { "text": "here",
                          "script": "to handle buttonClick\n  set rgbFill of field \"Out\" to 255,0,0\nend" } ] },
        { "type": "Field", "name": "Out", "bounds": "480,2400,4800,2880", "rgbfill": "255,255,255", "text": "cold" } ] },
    { "name": "Two", "background": "Plain",
      "objects": [
        { "type": "Field", "name": "Long", "bounds": "480,480,4800,2400", "borderstyle": 2,
          "rgbfill": "255,255,255", "text": "$lines" },
        { "type": "Field", "name": "Locked", "bounds": "480,2640,4800,4560", "borderstyle": 2, "activated": true,
          "rgbfill": "255,255,255", "text": "$lines" } ] }
  ]
}
JSON
"$qltool" book build "$tmp/f.json" "$tmp/f.qln" >/dev/null || fail "book build"

"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/f.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"

# png FILE x y -> RRGGBB; png FILE x0 y0 x1 y1 OTHER [DY] -> how many pixels of the
# rectangle differ from OTHER's (read DY rows lower in OTHER).
png() {
  local pixels
  pixels="$(dirname "$0")/../../tools/qltool/tests/png_pixels.py"
  if [ $# -eq 3 ]; then
    python3 "$pixels" "$1" "$2,$3"
  else
    python3 "$pixels" "$1" --differ "$2,$3,$4,$5" "$6" "${7:-0}"
  fi
}
run() {  # name, then the input lines
  local name=$1
  shift
  printf '%s\n' "$@" "wait 300" >"$tmp/$name.txt"
  "$quillon" --display headless --input "$tmp/$name.txt" --snapshot "$tmp/$name.png" "$tmp/f.qln" >/dev/null 2>"$tmp/err" ||
    fail "$name run: $(cat "$tmp/err")"
}
at() { png "$tmp/$1.png" $((cx + $2)) $((cy + $3)); }

# The hotword: its handler colours the other field; a click on another
# word of the same field does not.
[ "$(at first 300 185)" = FFFFFF ] || fail "the field Out does not start white: $(at first 300 185)"
run beside "wait 200" "click $((cx + 45)) $((cy + 40))"
[ "$(at beside 300 185)" = FFFFFF ] || fail "a click beside the hotword ran its handler"
run hot "wait 200" "click $((cx + 138)) $((cy + 40))"
[ "$(at hot 300 185)" = FF0000 ] || fail "a click on the hotword did not run its handler: $(at hot 300 185)"

# Page two, as shown.
run two "wait 200" "key NEXT"
# Lines are 16 pixels apart: the rows of the second line of the text.
[ "$(png "$tmp/two.png" $((cx + 36)) $((cy + 49)) $((cx + 150)) $((cy + 63)) "$tmp/two.png" -16)" -gt 20 ] ||
  fail "the first two lines of the field look alike: the test cannot tell a scroll"

# The lower arrow: what was the second line is now the first.
run arrow "wait 200" "key NEXT" "wait 200" "click $((cx + 315)) $((cy + 155))"
[ "$(png "$tmp/arrow.png" $((cx + 36)) $((cy + 33)) $((cx + 150)) $((cy + 47)) "$tmp/two.png" 16)" -eq 0 ] ||
  fail "the lower arrow did not scroll the field one line"
[ "$(png "$tmp/arrow.png" $((cx + 36)) $((cy + 177)) $((cx + 150)) $((cy + 191)) "$tmp/two.png")" -eq 0 ] ||
  fail "the other field moved"

# Held down, the lower arrow goes on scrolling: past the second line.
run held "wait 200" "key NEXT" "wait 200" "move $((cx + 315)) $((cy + 155))" "down" "wait 1500" "up"
[ "$(png "$tmp/held.png" $((cx + 36)) $((cy + 33)) $((cx + 150)) $((cy + 47)) "$tmp/arrow.png")" -gt 20 ] ||
  fail "the lower arrow held down did not repeat"

# Two notches of the wheel towards the user over the locked field: six lines on.
run wheel "wait 200" "key NEXT" "wait 200" "move $((cx + 100)) $((cy + 250))" "wheel -2"
[ "$(png "$tmp/wheel.png" $((cx + 36)) $((cy + 177)) $((cx + 150)) $((cy + 191)) "$tmp/two.png" 96)" -eq 0 ] ||
  fail "the wheel did not scroll the locked field six lines"
[ "$(png "$tmp/wheel.png" $((cx + 36)) $((cy + 33)) $((cx + 150)) $((cy + 47)) "$tmp/two.png")" -eq 0 ] ||
  fail "the wheel scrolled the field not under the pointer"
# And back up: one notch away from the user after two towards it shows line 4 first.
run back "wait 200" "key NEXT" "wait 200" "move $((cx + 100)) $((cy + 250))" "wheel -2" "wait 100" "wheel 1"
[ "$(png "$tmp/back.png" $((cx + 36)) $((cy + 177)) $((cx + 150)) $((cy + 191)) "$tmp/two.png" 48)" -eq 0 ] ||
  fail "the wheel turned back did not scroll the field back three lines"
# The thumb dragged to the bottom of the track shows the last line first, as
# the wheel turned far towards the user does.
run far "wait 200" "key NEXT" "wait 200" "move $((cx + 100)) $((cy + 100))" "wheel -20"
[ "$(png "$tmp/far.png" $((cx + 36)) $((cy + 33)) $((cx + 150)) $((cy + 47)) "$tmp/two.png")" -gt 20 ] ||
  fail "the wheel did not scroll the field to its end"
run drag "wait 200" "key NEXT" "wait 200" "move $((cx + 315)) $((cy + 56))" "down" "wait 100" \
  "move $((cx + 315)) $((cy + 100))" "wait 100" "move $((cx + 315)) $((cy + 150))" "wait 100" "up"
[ "$(png "$tmp/drag.png" $((cx + 36)) $((cy + 33)) $((cx + 150)) $((cy + 47)) "$tmp/far.png")" -eq 0 ] ||
  fail "the thumb dragged to the bottom did not show the last line first"
# While it is dragged the thumb's outline follows the pointer down the track.
run dragging "wait 200" "key NEXT" "wait 200" "move $((cx + 315)) $((cy + 56))" "down" "wait 100" \
  "move $((cx + 315)) $((cy + 110))"
[ "$(png "$tmp/dragging.png" $((cx + 308)) $((cy + 95)) $((cx + 320)) $((cy + 130)) "$tmp/two.png")" -gt 4 ] ||
  fail "the dragged thumb's outline does not follow the pointer"
echo "ok"
