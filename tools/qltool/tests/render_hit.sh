#!/bin/bash
# qltool render hit: the object under a point of a page; an empty page has
# none, bad points and pages are refused.
set -u
Q=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/cfg"
expect() {   # expect WHAT WANT GOT
  if [ "$3" != "$2" ]; then echo "FAIL: $1: got '$3', want '$2'"; fail=1; fi
}
"$Q" cdb new "$dir/b.qln" >/dev/null || { echo "FAIL: no book"; exit 1; }
"$Q" bookobj "$dir/b.qln" set size $((7200 * 65536 + 9600)) >/dev/null || { echo "FAIL: no size"; exit 1; }
expect "empty page" "page 1 at 300,400: nothing" "$("$Q" render hit "$dir/b.qln" 1 300,400 2>&1)"
"$Q" render hit "$dir/b.qln" 2 300,400 >/dev/null 2>&1
expect "missing page" "1" "$?"
for bad in "300" "300,x" "70000,1" ",1"; do
  "$Q" render hit "$dir/b.qln" 1 "$bad" >/dev/null 2>&1
  expect "point '$bad'" "2" "$?"
done
"$Q" render hit "$dir/b.qln" 0 1,1 >/dev/null 2>&1
expect "page 0" "2" "$?"
exit $fail
