#!/usr/bin/env bash
# Buttons in the reader on the headless display: a click toggles a check
# box; radio buttons of a group exclude each other and a click on the
# checked one keeps it; a press shows the push button sunken; Tab moves the
# focus ring round the page's buttons and the space bar clicks the focused
# check box; a script sets a check and a caption. Needs `qltool book
# build`; without it the test is skipped.
. "$(dirname "$0")/shell_setup.sh"

# At 15 page units a pixel: the check box at (32,32)-(192,64) with its box
# at (33,41)-(46,54); radio buttons A and B at (32,96) and (32,144), their
# circles 12 pixels from x 33, centred; the push button at (32,192)-(192,224).
cat >"$tmp/b.json" <<'JSON'
{
  "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [
    { "name": "One", "background": "Plain",
      "objects": [
        { "type": "Button", "name": "Box", "bounds": "480,480,2880,960", "borderstyle": "checkBox",
          "caption": "Tick", "rgbfill": "255,255,255" },
        { "type": "Group", "name": "Pick", "objects": [
            { "type": "Button", "name": "A", "bounds": "480,1440,2880,1920", "borderstyle": "radioButton",
              "caption": "A", "checked": true, "rgbfill": "255,255,255" },
            { "type": "Button", "name": "B", "bounds": "480,2160,2880,2640", "borderstyle": "radioButton",
              "caption": "B", "rgbfill": "255,255,255" } ] },
        { "type": "Button", "name": "Go", "bounds": "480,2880,2880,3360", "caption": "Go",
          "script": "to handle buttonClick\n  set checked of button \"Box\" to true\n  set caption of self to \"Done\"\nend" } ] }
  ]
}
JSON
"$qltool" book build "$tmp/b.json" "$tmp/b.qln" >/dev/null || fail "book build"

"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/b.qln" >"$tmp/out" 2>"$tmp/err" ||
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
  printf '%s\n' "$@" "wait 200" >"$tmp/$name.txt"
  "$quillon" --display headless --input "$tmp/$name.txt" --snapshot "$tmp/$name.png" "$tmp/b.qln" >/dev/null 2>"$tmp/err" ||
    fail "$name run: $(cat "$tmp/err")"
}
at() { png "$tmp/$1.png" $((cx + $2)) $((cy + $3)); }

[ "$(at first 39 47)" = FFFFFF ] || fail "the check box starts unchecked"
[ "$(at first 39 112)" = 000000 ] || fail "radio A starts checked"
[ "$(at first 39 160)" = FFFFFF ] || fail "radio B starts unchecked"

run clicks "wait 200" "click $((cx + 100)) $((cy + 48))" "wait 200" "click $((cx + 100)) $((cy + 160))"
[ "$(at clicks 39 47)" = 000000 ] || fail "a click did not check the check box"
[ "$(at clicks 39 160)" = 000000 ] || fail "a click did not check radio B"
[ "$(at clicks 39 112)" = FFFFFF ] || fail "radio A kept its check beside B"

run again "wait 200" "click $((cx + 100)) $((cy + 160))" "wait 200" "click $((cx + 100)) $((cy + 160))"
[ "$(at again 39 160)" = 000000 ] || fail "a click on the checked radio button unchecked it"

# Pressed: the push button's top-left inside is the shadow, not the highlight.
[ "$(at first 34 193)" = FFFFFF ] || fail "the push button is not raised"
run press "wait 200" "move $((cx + 100)) $((cy + 208))" "down" "wait 100"
[ "$(at press 34 193)" = 808080 ] || fail "the pressed push button is not sunken: $(at press 34 193)"

# Tab: the ring goes round the check box's caption (right of its box), then on.
run tab1 "wait 200" "key TAB"
[ "$(png "$tmp/tab1.png" $((cx + 47)) $((cy + 32)) $((cx + 192)) $((cy + 64)) "$tmp/first.png")" -gt 10 ] ||
  fail "Tab did not ring the check box"
[ "$(png "$tmp/tab1.png" $((cx + 32)) $((cy + 96)) $((cx + 192)) $((cy + 224)) "$tmp/first.png")" -eq 0 ] ||
  fail "Tab changed the other buttons"
run tab2 "wait 200" "key TAB" "wait 50" "key TAB"
[ "$(png "$tmp/tab2.png" $((cx + 47)) $((cy + 32)) $((cx + 192)) $((cy + 64)) "$tmp/first.png")" -eq 0 ] ||
  fail "the check box kept its ring"
[ "$(png "$tmp/tab2.png" $((cx + 47)) $((cy + 96)) $((cx + 192)) $((cy + 128)) "$tmp/first.png")" -gt 4 ] ||
  fail "the second Tab did not ring radio A"
# Round past the last button to the check box, and the space bar checks it.
run round "wait 200" "key TAB" "key TAB" "key TAB" "key TAB" "key TAB" "wait 50" "key SPACE"
[ "$(png "$tmp/round.png" $((cx + 47)) $((cy + 32)) $((cx + 192)) $((cy + 64)) "$tmp/first.png")" -gt 10 ] ||
  fail "Tab did not come round to the check box"
[ "$(at round 39 47)" = 000000 ] || fail "the space bar did not check the focused check box"
# A script sets another button's check and its own caption.
run script "wait 200" "click $((cx + 100)) $((cy + 208))"
[ "$(at script 39 47)" = 000000 ] || fail "the script did not check the check box"
[ "$(png "$tmp/script.png" $((cx + 40)) $((cy + 196)) $((cx + 184)) $((cy + 220)) "$tmp/first.png")" -gt 20 ] ||
  fail "the script did not change the caption"
echo "ok"
