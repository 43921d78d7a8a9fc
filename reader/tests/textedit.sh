#!/usr/bin/env bash
# Editing a field in the reader on the headless display: a click puts the
# caret at the end of the text, typed text goes in, Shift+Left selects, the
# Character dialog (opened by a button's script) makes the selection bold,
# Ctrl+C, Ctrl+End, typing and Ctrl+V paste it, Ctrl+Z takes the paste back
# and Ctrl+S saves: the saved book holds the text and runs worked out here.
# Needs `qltool book build`; without it the test is skipped.
. "$(dirname "$0")/shell_setup.sh"

# At 15 page units a pixel the field spans (32,32)-(400,96), the button (32,200)-(160,240).
cat >"$tmp/b.json" <<'JSON'
{ "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [ { "name": "One", "background": "Plain", "objects": [
     { "type": "Field", "name": "Body", "bounds": "480,480,6000,1440", "text": "Hello world" },
     { "type": "Button", "name": "Chars", "bounds": "480,3000,2400,3600", "caption": "Chars",
       "script": "to handle buttonClick\n  send character to this page\nend" } ] } ] }
JSON
"$qltool" book build "$tmp/b.json" "$tmp/orig.qln" >/dev/null || fail "book build"
"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/orig.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"

run() {  # name, input lines (joined by ;), expected `qltool field runs` output
  cp "$tmp/orig.qln" "$tmp/a.qln"
  { tr ';' '\n' <<<"$2"; printf 'wait 50\nkeydown CONTROL\nkey S\nkeyup CONTROL\nwait 200\n'; } >"$tmp/in.txt"
  "$quillon" --display headless --input "$tmp/in.txt" "$tmp/a.qln" >/dev/null 2>"$tmp/err" || fail "$1: $(cat "$tmp/err")"
  grep -q '^messagebox' "$tmp/err" && fail "$1: a message box came up: $(grep -A1 '^messagebox' "$tmp/err")"
  got=$("$qltool" field runs "$tmp/a.qln") || fail "$1: the saved book cannot be read"
  [ "$got" = "$3" ] || fail "$1: the saved field is
$got
not
$3"
}

end="click $((cx + 380)) $((cy + 40));wait 50"
shiftLeft5="keydown SHIFT;key LEFT;key LEFT;key LEFT;key LEFT;key LEFT;keyup SHIFT"
bold="click $((cx + 60)) $((cy + 220));wait 100;select 1137 \"Bold\";press OK;wait 100"
plain='  run 0 "Arial" 240 0 000000'

run "typing at the end" "$end;text \" again\"" "field 1 page 142 text \"Hello world again\"
$plain"
run "Shift+Left selects what typing replaces" "$end;text \" again\";$shiftLeft5;text \"there\"" \
  "field 1 page 142 text \"Hello world there\"
$plain"
run "a double click selects a word" "dblclick $((cx + 70)) $((cy + 40));wait 50;text \"there\"" \
  "field 1 page 142 text \"Hello there\"
$plain"
run "a drag selects" "move $((cx + 34)) $((cy + 40));down;move $((cx + 50)) $((cy + 40));move $((cx + 60)) $((cy + 40));up;wait 50;text \"J\"" \
  "field 1 page 142 text \"J world\"
$plain"
run "Tab and the space bar go into the text" "$end;key TAB;key SPACE;text \"x\"" \
  "field 1 page 142 text \"Hello world\\t x\"
$plain"
run "Backspace and Delete" "$end;key BACK;key BACK;key HOME;key DELETE" "field 1 page 142 text \"ello wor\"
$plain"
run "bold through the Character dialog" "$end;text \" again\";$shiftLeft5;$bold" \
  "field 1 page 142 text \"Hello world again\"
$plain
  run 12 \"Arial\" 240 1 000000"
run "Apply, then Cancel, keeps what was applied" \
  "$end;text \" again\";$shiftLeft5;click $((cx + 60)) $((cy + 220));wait 100;select 1137 \"Bold\";press 1026;wait 50;press 2;wait 100" \
  "field 1 page 142 text \"Hello world again\"
$plain
  run 12 \"Arial\" 240 1 000000"
run "superscript through the Character dialog" \
  "$end;$shiftLeft5;click $((cx + 60)) $((cy + 220));wait 100;select 101 \"Exposant\";press OK;wait 100" \
  "field 1 page 142 text \"Hello world\"
$plain
  run 6 \"Arial\" 240 32 000000"
run "Cancel changes nothing" \
  "$end;text \" again\";$shiftLeft5;click $((cx + 60)) $((cy + 220));wait 100;select 1137 \"Bold\";press 2;wait 100" \
  "field 1 page 142 text \"Hello world again\"
$plain"
run "copy, paste and undo" \
  "$end;text \" again\";$shiftLeft5;$bold;keydown CONTROL;key C;key END;keyup CONTROL;text \"!\";keydown CONTROL;key V;keyup CONTROL;keydown CONTROL;key Z;keyup CONTROL" \
  "field 1 page 142 text \"Hello world again!\"
$plain
  run 12 \"Arial\" 240 1 000000"
run "paste after a plain stretch" \
  "$end;keydown SHIFT;key LEFT;key LEFT;key LEFT;key LEFT;key LEFT;keyup SHIFT;keydown CONTROL;key C;keyup CONTROL;key HOME;keydown CONTROL;key V;keyup CONTROL" \
  "field 1 page 142 text \"worldHello world\"
$plain"
# The Paragraph dialog: centred, tabs every inch (the measure is inches, the
# decimal separator a point when the profile says nothing).
python3 - "$tmp/b.json" "$tmp/para.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["pages"][0]["objects"][1]["script"] = "to handle buttonClick\n  send paragraph to this page\nend"
json.dump(d, open(sys.argv[2], "w"))
PY
"$qltool" book build "$tmp/para.json" "$tmp/para.qln" >/dev/null || fail "book build (paragraph)"
{
  echo "$end" | tr ';' '\n'
  echo "click $((cx + 60)) $((cy + 220))"
  printf 'wait 100\nsettext 2414 "1"\nsettext 2419 "1.0001"\npress OK\nwait 50\npress OK\nsettext 2419 "0.5"\npress 2404\npress OK\nwait 100\n'
  printf 'keydown CONTROL\nkey S\nkeyup CONTROL\nwait 200\n'
} >"$tmp/in.txt"
"$quillon" --display headless --input "$tmp/in.txt" "$tmp/para.qln" >/dev/null 2>"$tmp/err" || fail "paragraph: $(cat "$tmp/err")"
grep -q '^messagebox .*en dehors des limites' "$tmp/err" || fail "paragraph: four decimals were not refused"
desc=$("$qltool" book describe "$tmp/para.qln" 2>/dev/null)
grep -q '"textalignment": "2"' <<<"$desc" || fail "paragraph: not centred"
grep -q '"tabspacing": "1440"' <<<"$desc" || fail "paragraph: tab spacing not an inch"

# Pasting past the field's limit: the status text comes up and the field
# keeps exactly what it had (and its caret).
long=$(python3 -c 'print(("word " * 4000).strip())')
python3 - "$tmp/b.json" "$tmp/long.json" "$long" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["pages"][0]["objects"][0]["text"] = sys.argv[3]
json.dump(d, open(sys.argv[2], "w"))
PY
"$qltool" book build "$tmp/long.json" "$tmp/long.qln" >/dev/null || fail "book build (long)"
{
  echo "click $((cx + 34)) $((cy + 36))"
  printf 'wait 50\nkeydown CONTROL\nkey HOME\nkeydown SHIFT\nkey END\nkeyup SHIFT\nkey C\nkey END\nkey V\nkeyup CONTROL\n'
  printf 'wait 100\npress OK\nwait 50\n'
  echo 'text "Z"'  # the caret stays at the end: what is saved shows that the rest is whole
  printf 'keydown CONTROL\nkey S\nkeyup CONTROL\nwait 200\n'
} >"$tmp/in.txt"
"$quillon" --display headless --input "$tmp/in.txt" "$tmp/long.qln" >/dev/null 2>"$tmp/err" || fail "long paste: $(cat "$tmp/err")"
grep -q '^messagebox .*32 000 caract' "$tmp/err" || fail "long paste: no status text: $(grep '^messagebox' "$tmp/err")"
got=$("$qltool" field runs "$tmp/long.qln" | head -1)
[ "$got" = "field 1 page 142 text \"${long}Z\"" ] || fail "long paste: the field changed: ${got:0:80}..."
echo "PASS"
