#!/bin/bash
# qltool text and fields in books: a text laid out in a scratch field, a
# field's hotword found by render hit, a damaged option refused.
set -u
Q=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/cfg"
expect() {   # expect WHAT WANT GOT
  if [ "$3" != "$2" ]; then echo "FAIL: $1: got '$3', want '$2'"; fail=1; fi
}
# Two paragraphs: the line starts and ends, each line's text.
out=$("$Q" text lines 3000 'first\r\nsecond' | cut -f2,6)
expect "lines" "$(printf '0-7\tfirst\n7-13\tsecond')" "$out"
"$Q" text lines 3000 'x' --align 9 >/dev/null 2>&1
expect "alignment 9 refused but laid out" "0" "$?"
"$Q" text png 3000 1500 'Hello' "$dir/t.png" || { echo "FAIL: no picture"; fail=1; }
[ -s "$dir/t.png" ] || { echo "FAIL: empty picture"; fail=1; }
"$Q" text nothing >/dev/null 2>&1
expect "unknown subcommand" "2" "$?"
cat > "$dir/d.json" <<'JSON'
{ "pages": [ { "objects": [
  { "type": "Field", "name": "F", "bounds": "0,0,4800,720", "text": "press here now", "hotwords": [ { "text": "here" } ] }
] } ] }
JSON
"$Q" book build "$dir/d.json" "$dir/d.qln" >/dev/null || { echo "FAIL: no book"; exit 1; }
expect "outside the hotword" 'page 1 at 150,200: Field id 1 "F" on the page' "$("$Q" render hit "$dir/d.qln" 1 150,200 2>&1)"
got=$("$Q" render hit "$dir/d.qln" 1 750,200 2>&1)
case "$got" in
  'page 1 at 750,200: Field id 1 "F" on the page on hotword id '*) ;;
  *) echo "FAIL: hotword: got '$got'"; fail=1 ;;
esac
exit $fail
