#!/usr/bin/env bash
# Save and Save As from the reader's menus and keys, on the headless
# display: a click changes the book (the mark turns yellow), then Ctrl+S,
# Save As to a new name, Save As onto an existing book answered No and Yes,
# and a cancelled dialog. Each file on disk is afterwards either the book as
# it was (byte for byte) or the changed book, never anything else.
# Needs `qltool book build`; without it the test is skipped.
. "$(dirname "$0")/shell_setup.sh"

cat >"$tmp/b.json" <<'JSON'
{
  "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [
    { "name": "One", "background": "Plain", "objects": [
        { "type": "Button", "name": "Mark", "bounds": "480,480,2880,960", "caption": "1", "rgbfill": "255,0,0",
          "script": "to handle buttonClick\n  set rgbfill of self to \"255,255,0\"\nend" } ] }
  ]
}
JSON
"$qltool" book build "$tmp/b.json" "$tmp/orig.qln" >/dev/null || fail "book build"
cp "$tmp/orig.qln" "$tmp/other.qln"

"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/orig.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"
mx=$((cx + 56)); my=$((cy + 39))


# What a file on disk holds: "old" (the book as built), "new" (the changed
# book, shown yellow), "none", or "other".
state() {
  [ -e "$1" ] || { echo none; return; }
  cmp -s "$1" "$tmp/orig.qln.keep" && { echo old; return; }
  "$quillon" --display headless --snapshot "$tmp/check.png" "$1" >/dev/null 2>&1 || { echo other; return; }
  [ "$(pixel "$tmp/check.png" "$mx" "$my")" = FFFF00 ] && echo new || echo other
}
cp "$tmp/orig.qln" "$tmp/orig.qln.keep"

saveas="key ALT;key RETURN;key DOWN;key DOWN;key RETURN;wait 50"
# case | book opened | input after the change | file | expected state of it | second file | its state
cases=(
  "ctrl+s|a|keydown CONTROL;key S;keyup CONTROL|a|new||"
  "save from the menu|a|key ALT;key RETURN;key DOWN;key RETURN|a|new||"
  "save as a new name|a|$saveas;settext 1152 \"%D/n.qln\";press OK|n|new|a|old"
  "save as onto a book, No|a|$saveas;settext 1152 \"%D/e.qln\";press OK;wait 50;press No|e|old|a|old"
  "save as onto a book, Yes|a|$saveas;settext 1152 \"%D/e.qln\";press OK;wait 50;press Yes|e|new|a|old"
  "save as cancelled|a|$saveas;press Cancel|n|none|a|old"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name opened input f1 want1 f2 want2 <<<"$c"
  rm -f "$tmp"/*.qln
  cp "$tmp/orig.qln.keep" "$tmp/a.qln"
  cp "$tmp/orig.qln.keep" "$tmp/e.qln"
  { echo "click $mx $my"; echo "wait 50"; tr ';' '\n' <<<"${input//%D/$tmp}"; echo "wait 200"; } >"$tmp/in.txt"
  "$quillon" --display headless --input "$tmp/in.txt" "$tmp/$opened.qln" >/dev/null 2>"$tmp/err" ||
    fail "$name: $(cat "$tmp/err")"
  got=$(state "$tmp/$f1.qln")
  [ "$got" = "$want1" ] || fail "$name: $f1.qln is $got, not $want1"
  if [ -n "$f2" ]; then
    got=$(state "$tmp/$f2.qln")
    [ "$got" = "$want2" ] || fail "$name: $f2.qln is $got, not $want2"
  fi
done
echo "PASS"
