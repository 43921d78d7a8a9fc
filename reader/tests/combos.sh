#!/usr/bin/env bash
# Combo boxes in the reader on the headless display: a click drops the list
# down below the box, a click on an item takes it (the list closes and the
# box's selectChange handler runs); Tab goes round the page's buttons and
# the combo box in drawing order; the focused combo box takes Down (the next
# item at once); Alt and a button's mnemonic key clicks that button.
# Needs `qltool book build`; without it the test is skipped.
. "$(dirname "$0")/shell_setup.sh"

# At 15 page units a pixel: button A at (32,32)-(192,64); the combo box at
# (32,96)-(192,120), not editable; the check box "&Tick" at (240,96)-(400,128)
# with its box at (241,105)-(254,118); button B at (32,224)-(192,256); the
# label "Out" at (240,32)-(400,64) shows the item chosen.
cat >"$tmp/b.json" <<'JSON'
{
  "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [
    { "name": "One", "background": "Plain",
      "objects": [
        { "type": "Button", "name": "A", "bounds": "480,480,2880,960", "caption": "A" },
        { "type": "ComboBox", "name": "Fruit", "bounds": "480,1440,2880,1800", "editable": false,
          "rgbfill": "255,255,255", "dropdownitems": "Apple\nPear\nPlum", "selecteditem": 1,
          "script": "to handle selectChange\n  set caption of button \"Out\" to selectedItem of self\nend" },
        { "type": "Button", "name": "Tick", "bounds": "3600,1440,6000,1920", "borderstyle": "checkBox",
          "caption": "&Tick", "rgbfill": "255,255,255" },
        { "type": "Button", "name": "B", "bounds": "480,3360,2880,3840", "caption": "B" },
        { "type": "Button", "name": "Out", "bounds": "3600,480,6000,960", "borderstyle": "label", "caption": "" } ] }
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

# diff NAME x0 y0 x1 y1: pixels of the snapshot NAME that differ from the first in the rectangle (client pixels).
diff() { png "$tmp/$1.png" $((cx + $2)) $((cy + $3)) $((cx + $4)) $((cy + $5)) "$tmp/first.png"; }

[ "$(at first 100 130)" = FFFFFF ] || fail "nothing shows below the closed combo box"

# A click drops the list: its frame and rows hang below the box.
run drop "wait 200" "click $((cx + 60)) $((cy + 108))"
[ "$(diff drop 32 121 192 170)" -gt 100 ] || fail "the click did not drop the list down"
[ "$(at drop 32 130)" = 000000 ] || fail "no list frame below the box: $(at drop 32 130)"

# A click on the third row takes Plum: the list closes, the handler writes 3.
run choose "wait 200" "click $((cx + 60)) $((cy + 108))" "wait 100" "click $((cx + 60)) $((cy + 160))"
[ "$(diff choose 32 121 192 200)" -eq 0 ] || fail "the list stayed after the choice"
[ "$(diff choose 240 32 400 64)" -gt 5 ] || fail "selectChange did not run"
[ "$(diff choose 34 98 150 118)" -gt 5 ] || fail "the box does not show the new item"

# A click outside closes the list without a choice.
run away "wait 200" "click $((cx + 60)) $((cy + 108))" "wait 100" "click $((cx + 400)) $((cy + 280))"
[ "$(diff away 32 121 400 300)" -eq 0 ] || fail "a click outside did not close the list"
[ "$(diff away 240 32 400 64)" -eq 0 ] || fail "a click outside made a choice"

# Alt and a key that no menu item takes: the button whose caption marks it is clicked.
[ "$(at first 247 111)" = FFFFFF ] || fail "the check box starts unchecked: $(at first 247 111)"
run alt "wait 200" "keydown ALT" "key T" "keyup ALT" "wait 50"
[ "$(at alt 247 111)" = 000000 ] || fail "Alt+T did not check the check box: $(at alt 247 111)"

# Tab order: A, then the combo box (its text highlighted), the check box, then B.
run tab1 "wait 200" "key TAB"
[ "$(diff tab1 32 32 192 64)" -gt 4 ] || fail "the first Tab did not ring A"
run tab2 "wait 200" "key TAB" "wait 50" "key TAB"
[ "$(diff tab2 32 32 192 64)" -eq 0 ] || fail "A kept its ring"
[ "$(diff tab2 34 98 150 118)" -gt 100 ] || fail "the second Tab did not focus the combo box"
run tab3 "wait 200" "key TAB" "key TAB" "key TAB" "wait 50" "key TAB"
[ "$(diff tab3 34 98 150 118)" -eq 0 ] || fail "the combo box kept the focus"
[ "$(diff tab3 32 224 192 256)" -gt 4 ] || fail "the fourth Tab did not ring B"

# Keys: Down takes the next item at once; Alt+Down, Down, Enter takes the one after.
run down "wait 200" "key TAB" "key TAB" "wait 50" "key DOWN"
[ "$(diff down 240 32 400 64)" -gt 5 ] || fail "Down did not change the selection"
[ "$(diff down 32 121 192 200)" -eq 0 ] || fail "Down on a closed box dropped it"
echo "ok"
