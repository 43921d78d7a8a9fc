#!/usr/bin/env bash
# The Replace dialog in the reader on the headless display, opened by a
# button's script: Find and Replace go through the background's field and the
# fields of both pages (whole words only: "cat," is not the word "cat"), the
# Find after the last match says that nothing more was found, and the saved
# book holds the replaced texts. Needs `qltool book build`; without it the
# test is skipped.
. "$(dirname "$0")/shell_setup.sh"

cat >"$tmp/b.json" <<'JSON'
{ "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [
     { "type": "Field", "name": "Head", "bounds": "480,4000,6000,4600", "text": "a cat head" } ] } ],
  "pages": [
    { "name": "One", "background": "Plain", "objects": [
      { "type": "Field", "name": "Body", "bounds": "480,480,6000,1440", "text": "one cat, two cat" },
      { "type": "Button", "name": "Rep", "bounds": "480,3000,2400,3600", "caption": "Rep",
        "script": "to handle buttonClick\n  send replace to this page\nend" } ] },
    { "name": "Two", "background": "Plain", "objects": [
      { "type": "Field", "name": "Body", "bounds": "480,480,6000,1440", "text": "concat cat" } ] } ] }
JSON
"$qltool" book build "$tmp/b.json" "$tmp/b.qln" >/dev/null || fail "book build"
"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/b.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"

{
  echo "click $((cx + 60)) $((cy + 220))"
  echo "wait 100"
  echo 'settext 3506 "cat"'
  echo 'settext 3507 "dog"'
  echo "press 3501"
  for _ in 1 2 3; do printf 'press 3503\nwait 50\npress 3504\nwait 50\n'; done
  printf 'press 3503\nwait 50\npress OK\npress 2\nwait 100\nkeydown CONTROL\nkey S\nkeyup CONTROL\nwait 200\n'
} >"$tmp/in.txt"
"$quillon" --display headless --input "$tmp/in.txt" "$tmp/b.qln" >/dev/null 2>"$tmp/err" || fail "run: $(cat "$tmp/err")"
grep -q "^messagebox \"Quillon\" \"Le texte recherch" "$tmp/err" || fail "no word that nothing more was found: $(cat "$tmp/err")"
[ "$(grep -c '^messagebox "[^"]*" "' "$tmp/err")" = 1 ] || fail "other message boxes: $(grep '^messagebox' "$tmp/err")"
got=$("$qltool" field runs "$tmp/b.qln" | grep ' text ') || fail "the saved book cannot be read"
want='field 1 background 158 text "a dog head"
field 1 page 142 text "one cat, two dog"
field 2 page 142 text "concat dog"'
[ "$got" = "$want" ] || fail "the saved fields are
$got"
# "These record fields only" searches the background's record fields alone
# (here empty, so nothing is found); turned off, the other fields come back.
cat >"$tmp/r.json" <<'JSON'
{ "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [
     { "type": "RecordField", "name": "R", "bounds": "480,4000,6000,4600" },
     { "type": "Field", "name": "Head", "bounds": "480,2000,6000,2600", "text": "head cat" } ] } ],
  "pages": [
    { "name": "One", "background": "Plain", "objects": [
      { "type": "Field", "name": "Body", "bounds": "480,480,6000,1440", "text": "page cat" },
      { "type": "Button", "name": "Rep", "bounds": "480,3000,2400,3600", "caption": "Rep",
        "script": "to handle buttonClick\n  send replace to this page\nend" } ] } ] }
JSON
"$qltool" book build "$tmp/r.json" "$tmp/r.qln" >/dev/null || fail "book build (record fields)"
{
  echo "click $((cx + 60)) $((cy + 220))"
  printf 'wait 100\nsettext 3506 "cat"\nsettext 3507 "dog"\npress 3508\npress 3503\nwait 50\npress OK\n'
  printf 'press 3508\npress 3503\nwait 50\npress 3504\nwait 50\npress 2\nwait 100\nkeydown CONTROL\nkey S\nkeyup CONTROL\nwait 200\n'
} >"$tmp/in.txt"
"$quillon" --display headless --input "$tmp/in.txt" "$tmp/r.qln" >/dev/null 2>"$tmp/err" || fail "record fields: $(cat "$tmp/err")"
grep -q "^messagebox \"Quillon\" \"Le texte recherch" "$tmp/err" || fail "record fields only found something: $(cat "$tmp/err")"
got=$("$qltool" field runs "$tmp/r.qln" | grep ' text ')
want='field 1 background 158 text ""
field 1 background 276 text "head dog"
field 1 page 142 text "page cat"'
[ "$got" = "$want" ] || fail "record fields: the saved fields are
$got"
echo "PASS"
