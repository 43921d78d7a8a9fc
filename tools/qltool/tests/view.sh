#!/bin/bash
# qltool view: books of several pages viewed step by step.
set -u
. "$(dirname "$0")/setup.sh"

"$q" view new "$tmp/b.qln" 5 2 | grep -q 'pages 5 backgrounds 3' || fail "new book"
out=$("$q" view "$tmp/b.qln" last next prev pos:2 id:4 bkgnd bkgnd none)
echo "$out" | grep -q '^last: page 4 idnumber 4 .*background idnumber 2$' || fail "last: $out"
echo "$out" | grep -q '^next: page 0 idnumber 0' || fail "next wraps: $out"
echo "$out" | grep -q '^prev: page 4 ' || fail "prev wraps: $out"
echo "$out" | grep -q '^pos:2: page 2 idnumber 2 .*background idnumber 1$' || fail "pos: $out"
echo "$out" | grep -q '^bkgnd: background idnumber 2' || fail "bkgnd: $out"
echo "$out" | grep -q '^bkgnd: status 19$' || fail "second bkgnd: $out"
echo "$out" | grep -q '^none: nothing$' || fail "none: $out"
out=$("$q" view "$tmp/b.qln" skip:1 skip:2 first skipnext skipprev)
echo "$out" | grep -q '^skipnext: page 3 ' || fail "skipnext: $out"
echo "$out" | grep -q '^skipprev: page 0 ' || fail "skipprev: $out"
if "$q" view "$tmp/b.qln" pos:9 >"$tmp/out"; then fail "pos 9 viewed"; fi
grep -q 'pos:9: status 66' "$tmp/out" || fail "pos 9 status"
if "$q" view "$tmp/b.qln" sideways 2>/dev/null; then fail "bad step accepted"; fi
out=$("$q" view "$tmp/b.qln" pos:3 tables)
echo "$out" | grep -q '^  page record [0-9]*: object .* index 3 uses 1 loaded$' || fail "tables: $out"
echo "$out" | grep -q '^  background record [0-9]*: object .* index 1 uses 1 loaded$' || fail "tables: $out"
exit 0
