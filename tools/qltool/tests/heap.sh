#!/bin/bash
# qltool heap: the value words of a fresh heap, a sweep, and the size limit.
set -u
qltool="$1"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$qltool" heap) || fail "built-in sequence exited $?"
echo "$out"
grep -q '^alloc frame 0 kind 9 size 6: 0x24000026$' <<<"$out" || fail "first string of a fresh heap"
[ "$(grep -c 'alloc frame 0 kind 9 size 6: 0x24000032' <<<"$out")" = 1 ] || fail "second string"
grep -q '^alloc frame 1 kind 9 size 6: 0x24010026$' <<<"$out" || fail "frame 1 takes block 1"
grep -q '^alloc frame 1 kind 10 size 8: 0x28010032$' <<<"$out" || fail "a number after it"
grep -q '^swept frame 1: 1 objects left$' <<<"$out" || fail "only the marked object survives"
grep -q '^heap deregistered$' <<<"$out" || fail "deregistration"

out=$("$qltool" heap alloc 0 9 65476 alloc 0 9 65477 alloc 0 9 65532) || fail "limits exited $?"
echo "$out"
grep -q "^alloc frame 0 kind 9 size 65476: 0x24000026$" <<<"$out" || fail "the largest object: block 0 grows in place"
grep -q '^alloc frame 0 kind 9 size 65477: error 8191$' <<<"$out" || fail "one byte more"
grep -q '^alloc frame 0 kind 9 size 65532: error 8191$' <<<"$out" || fail "65532"

"$qltool" heap release >/dev/null && fail "releasing frame 0 must fail"
"$qltool" heap alloc 1 9 6 >/dev/null && fail "a frame that does not exist"
"$qltool" heap alloc x >/dev/null 2>&1; [ $? = 2 ] || fail "bad usage answers 2"
echo PASS
